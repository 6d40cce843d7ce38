/*
 * Builds the e-book's information box and fills it as soon as it is constructed. The constructor
 * lays out every widget in twips and then calls Form_Load, which reads the title, id, author,
 * date, comment and version from the e-book's own file into the read-only fields. Clicks on the
 * outer frame and its children are swallowed by ClickSink, so only a left press and release on the
 * dialog's margin reach frmAbout's mouse handlers, and that pair closes the box. Esc is swallowed
 * as well. Each showEvent centres the box over its owner and puts the focus on the version field.
 */
#include "frm_about.h"

#include "app_info.h"
#include "form_font.h"
#include "pictures.h"
#include "qt_text.h"
#include "twips.h"
#include "window_centring.h"
#include "x11_window.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>

namespace {

using viewer::TwipRect;

// The outer frame takes every click on itself and its children, so only the margin closes the box.
class ClickSink final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Accepting the event stops it from reaching the dialog, so frmAbout's mousePressEvent sees
    // only presses on the margin outside Frame1_0.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

// The palette colour is painted only because autoFillBackground is switched on.
void MakeWhite(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A translucent background lets Image1, created first, show through beneath the caption.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, QRect place, bool bold) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setAttribute(Qt::WA_TranslucentBackground);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// A read-only field can still be selected and copied, and it keeps its place in the tab order.
QLineEdit* MakeField(QWidget* parent, const QString& name, QRect place) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setGeometry(place);
    field->setReadOnly(true);
    return field;
}

} // namespace

frmAbout::frmAbout(QWidget* owner, Variant variant, std::string ownFile,
                   std::function<void(const std::string&)> navigate)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      ownFile_(std::move(ownFile)), navigate_(std::move(navigate)),
      centring_(new platform::FrameCentring(this, owner)) {
    const bool tall = variant == Variant::Tall;
    setObjectName("frmAbout");
    setWindowTitle("About This Ebook");
    setFont(platform::FormFont());
    MakeWhite(this);
    // The tall variant is 495 twips taller (8160 against 7665), and the frame and the software
    // group grow with it to make room for Command1.
    resize(viewer::Px(4890), viewer::Px(tall ? 8160 : 7665));

    Frame1_0 = new ClickSink(this);
    Frame1_0->setObjectName("Frame1_0");
    Frame1_0->setGeometry(TwipRect(120, 120, 4695, tall ? 7935 : 7455));
    MakeWhite(Frame1_0);

    Shape1 = new QFrame(Frame1_0);
    Shape1->setObjectName("Shape1");
    Shape1->setFrameShape(QFrame::Box);
    // Shape1 is sized from Frame1_0's size once, so it must follow Frame1_0's setGeometry; it
    // draws the box border around the whole frame.
    Shape1->setGeometry(QRect(QPoint(0, 0), Frame1_0->size()));

    Frame1_1 = new QGroupBox("Ebook Info", Frame1_0);
    Frame1_1->setObjectName("Frame1_1");
    Frame1_1->setGeometry(TwipRect(240, 240, 4095, 3255));
    MakeWhite(Frame1_1);

    // Behind the labels and the text boxes: created first.
    Image1 = new QLabel(Frame1_1);
    Image1->setObjectName("Image1");
    Image1->setGeometry(TwipRect(240, 360, 1815, 1965));
    // The picture is stretched to the 1815 by 1965 twip rectangle, whatever its own size.
    Image1->setScaledContents(true);
    Image1->setPixmap(viewer::Picture(":/viewer/persons.svg"));

    Label1[0] = MakeLabel(Frame1_1, "Label1_0", "E-Book Title :", TwipRect(120, 360, 1095, 255), true);
    info[0] = MakeField(Frame1_1, "info_0", TwipRect(1440, 360, 2535, 285));
    Label1[1] = MakeLabel(Frame1_1, "Label1_1", "E-Book ID    :", TwipRect(120, 720, 1095, 255), true);
    info[1] = MakeField(Frame1_1, "info_1", TwipRect(1440, 720, 2535, 285));
    lbDate = MakeLabel(Frame1_1, "lbDate", "Ebook Date", TwipRect(120, 1080, 1095, 255), true);
    txtDate = MakeField(Frame1_1, "txtDate", TwipRect(1440, 1080, 2535, 285));
    Label1[2] = MakeLabel(Frame1_1, "Label1_2", "Author", TwipRect(120, 1440, 1095, 255), true);
    info[2] = MakeField(Frame1_1, "info_2", TwipRect(1440, 1440, 2535, 285));
    Label1[3] = MakeLabel(Frame1_1, "Label1_3", "Comment      :", TwipRect(120, 1800, 1095, 255), true);
    // The comment box takes the place of info[3], which stays null, so InfoText(3) reads this
    // widget instead.
    info3 = new QPlainTextEdit(Frame1_1);
    info3->setObjectName("info_3");
    info3->setGeometry(TwipRect(1440, 1800, 2535, 1245));
    info3->setReadOnly(true);
    info3->setTabChangesFocus(true);
    // With both scroll bars off, a long comment is clipped, but it can still be selected with the
    // mouse or the keyboard.
    info3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    info3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    info3->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    Frame1_2 = new QGroupBox("Software Info", Frame1_0);
    Frame1_2->setObjectName("Frame1_2");
    Frame1_2->setGeometry(TwipRect(240, 4920, 4095, tall ? 2775 : 2415));
    MakeWhite(Frame1_2);
    Label1[4] = MakeLabel(Frame1_2, "Label1_4", "Compiler       :", TwipRect(120, 360, 1095, 255), false);
    info[4] = MakeField(Frame1_2, "info_4", TwipRect(1440, 360, 2535, 285));
    // Form_Load never writes info[4], so this fixed text stays.
    info[4]->setText("Quillamore Pagewright");
    Label1[5] = MakeLabel(Frame1_2, "Label1_5", "Version         :", TwipRect(120, 720, 1095, 255), false);
    info[5] = MakeField(Frame1_2, "info_5", TwipRect(1440, 720, 2535, 285));

    if (tall) {
        Command1 = new QPushButton("Visit Quillamore Website", Frame1_2);
        Command1->setObjectName("Command1");
        Command1->setGeometry(TwipRect(1440, 1080, 2535, 375));
        Command1->setAutoDefault(false);
        QPalette palette = Command1->palette();
        palette.setColor(QPalette::Button, Qt::white);
        Command1->setPalette(palette);
        connect(Command1, &QPushButton::clicked, this, &frmAbout::Command1_Click);
    }

    // Command1 is null in the standard variant, and the loop stops at the first null successor:
    // standard links six pairs ending at txtDate, while tall links seven pairs ending at Command1.
    QWidget* order[] = {info[5], info[4], info3, info[2], info[1], info[0], txtDate, Command1};
    for (std::size_t i = 0; i + 1 < std::size(order) && order[i + 1]; ++i)
        setTabOrder(order[i], order[i + 1]);

    // Running the load here means the file is read while the box is constructed, not when it is
    // shown.
    Form_Load();
}

// ReadAboutFields gets the path, a callback that processes pending Qt events, the program's major
// and minor version and the maker's address.
void frmAbout::Form_Load() {
    const platform::Version version = platform::ProgramVersion();
    const viewer::AboutFields fields = viewer::ReadAboutFields(
        ownFile_, [] { QCoreApplication::processEvents(); }, version.major, version.minor,
        platform::MakerAddress());
    // Every text comes through platform::FromText, the counterpart of ToText in the accessors
    // below.
    info[0]->setText(platform::FromText(fields.title));
    info[1]->setText(platform::FromText(fields.ebookId));
    info[2]->setText(platform::FromText(fields.author));
    txtDate->setText(platform::FromText(fields.date));
    info3->setPlainText(platform::FromText(fields.comment));
    info[5]->setText(platform::FromText(fields.version));
}

// index must be 0 to 5; 3 is redirected because info[3] is null, and nothing checks other indexes.
std::string frmAbout::InfoText(int index) const {
    if (index == 3)
        return platform::ToText(info3->toPlainText());
    return platform::ToText(info[index]->text());
}

std::string frmAbout::DateText() const {
    return platform::ToText(txtDate->text());
}

void frmAbout::SetDateText(const std::string& text) {
    txtDate->setText(platform::FromText(text));
}

// navigate_ is empty unless the caller passed one, and then the click does nothing; an exception
// from it is swallowed and the box stays open.
void frmAbout::Command1_Click() {
    try {
        if (navigate_)
            navigate_(platform::MakerAddress());
    } catch (const std::exception&) {
    }
}

// This closes the box as Rejected.
void frmAbout::Form_Click() {
    done(QDialog::Rejected);
}

void frmAbout::keyPressEvent(QKeyEvent* event) {
    // The box closes by its margin or its close button only; Esc is not a way out.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Only a left press arms the close; any other button clears the flag.
void frmAbout::mousePressEvent(QMouseEvent* event) {
    pressedOnSurface_ = event->button() == Qt::LeftButton;
    event->accept();
}

// Pressing on the margin, dragging out of the box and releasing there does not close it, because
// the release point must lie inside rect(). The flag is cleared on every release.
void frmAbout::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressedOnSurface_ && rect().contains(event->position().toPoint());
    pressedOnSurface_ = false;
    event->accept();
    if (click)
        Form_Click();
}

// The base showEvent runs first, so the window is placed once it is shown. info[5] gets the focus
// because it leads the tab order.
void frmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centring_->Place();
    platform::KeepOutOfTaskBar(this);
    info[5]->setFocus();
}
