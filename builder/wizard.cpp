/*
 * Runs the builder's four-step setup dialog over the main window: content folder, then title, ID,
 * author and comment, then output folder and file, then a hand-over to the main window. The four
 * step frames share one place and size, and showStep hides all of them and shows one, so moving
 * between steps is only a change of visibility. Next and Browse buttons copy their step's fields
 * into the main window as they go, and the last button copies the output fields once more before
 * accept closes the dialog.
 */
#include "wizard.h"

#include "form_font.h"
#include "frmmain.h"
#include "modmain.h"
#include "qt_text.h"
#include "window_helpers.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using WindowHelpers::Twips;

namespace {

const char* const FolderPrompt = "Choose the folder were all your files are in below:";

// Names and places a control in twips, then returns it as its own type so the caller can go on
// setting it up.
template <class T> T* At(T* control, const char* name, int left, int top, int width, int height) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(Twips(left, top, width, height));
    return control;
}

// Word-wrapped, top-left aligned labels for the multi-line instructions; single-line captions are
// made with At directly.
QLabel* Lines(QWidget* parent, const char* name, const char* text, int left, int top, int width, int height) {
    QLabel* label = At(new QLabel(QString::fromLatin1(text), parent), name, left, top, width, height);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                    int height) {
    return At(new QPushButton(QString::fromLatin1(caption), parent), name, left, top, width, height);
}

QLineEdit* Box(QWidget* parent, const char* name, const char* text, int left, int top, int width,
               int height) {
    return At(new QLineEdit(QString::fromLatin1(text), parent), name, left, top, width, height);
}

std::string Text(const QLineEdit* box) {
    return platform::ToText(box->text());
}

// Path boxes convert with ToPath instead of ToText, following the window's rule that file and
// folder names keep the file system's exact bytes.
std::string PathText(const QLineEdit* box) {
    return platform::ToPath(box->text());
}

} // namespace

// The layout must exist before the two helpers run, because they reach only children already
// created; Form_Load then chooses the visible step.
wizard::wizard(frmmain& main) : QDialog(&main), main_(main) {
    buildLayout();
    WindowHelpers::CaptionsOnFrameLines(this);
    WindowHelpers::UseTextBoxKeys(this);
    Form_Load();
}

void wizard::buildLayout() {
    setObjectName(QStringLiteral("wizard"));
    setWindowTitle(QStringLiteral("Pagewright Wizard..."));
    // CustomizeWindowHint with only the title, system menu and close hints: the window has no
    // minimize, maximize or help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(main_.windowIcon());
    setFont(platform::FormFont());
    // 5955 by 3870 twips fixes the dialog at 397 by 258 pixels.
    setFixedSize(WindowHelpers::Px(5955), WindowHelpers::Px(3870));

    auto frame = [this](const char* name, const char* caption) {
        // All four step frames sit at the same place and size, so only their visibility tells the
        // steps apart.
        return At(new QGroupBox(QString::fromLatin1(caption), this), name, 120, 120, 5775, 3615);
    };
    ui.F1 = frame("F1", "Step 1");
    ui.F2 = frame("F2", "Step 2");
    ui.F3 = frame("F3", "Step 3");
    ui.F4 = frame("F4", "Step 4");

    ui.Label1[0] =
        Lines(ui.F1, "Label1_0",
              "Please Select your project folder, this folder should contain all your ebook files, "
              "such as htm / html file, images,animation,sound, flash etc..  , then click next",
              360, 480, 5175, 855);
    ui.txtpath = Box(ui.F1, "txtpath", "", 360, 1440, 3975, 285);
    ui.browse1 = Button(ui.F1, "browse1", "browse", 4560, 1440, 975, 255);
    ui.cmdNext1 = Button(ui.F1, "cmdNext1", "Next >", 3600, 3000, 1935, 375);

    ui.Label2 =
        Lines(ui.F2, "Label2",
              "Now insert your ebook info \"Title, Ebook ID, Author, Comment\" , then click Next to the "
              "next step",
              240, 360, 5055, 495);
    // Label1 is indexed by these numbers, not by on-screen order: Title takes index 4 although it
    // comes first, while 0, 5 and 6 are the instruction labels of steps 1, 3 and 4.
    const struct {
        int index;
        const char* caption;
        int top;
    } labels[] = {{4, "Ebook Title", 960},
                  {1, "Ebook ID", 1320},
                  {2, "Ebook Author", 1680},
                  {3, "Ebook Comment", 2040}};
    for (const auto& l : labels) {
        // At gets an empty name because the name needs the index formatted into it; the next line
        // sets it.
        ui.Label1[l.index] = At(new QLabel(QString::fromLatin1(l.caption), ui.F2), "", 240, l.top, 1575, 255);
        ui.Label1[l.index]->setObjectName(QStringLiteral("Label1_%1").arg(l.index));
    }
    ui.title = Box(ui.F2, "title", "My Ebook", 2040, 960, 3495, 285);
    ui.ebookid = Box(ui.F2, "ebookid", "Book-01", 2040, 1320, 3495, 285);
    ui.author = Box(ui.F2, "author", "Jorn T. Pakel", 2040, 1680, 3495, 285);
    ui.comment = At(new QPlainTextEdit(ui.F2), "comment", 2040, 2040, 3495, 1005);
    ui.cmdBack2 = Button(ui.F2, "cmdBack2", "< Back", 1680, 3120, 1920, 375);
    ui.cmdNext2 = Button(ui.F2, "cmdNext2", "Next >", 3600, 3120, 1935, 375);

    ui.Label1[5] =
        Lines(ui.F3, "Label1_5", "Now Set the Output folder and output file for you newly created ebook", 240,
              360, 5175, 360); // clear of Frame3 below
    // Captionless inner frame; its children's twips are measured from Frame3's corner, not from
    // the step frame's.
    ui.Frame3 = At(new QGroupBox(QString(), ui.F3), "Frame3", 120, 720, 5535, 2175);
    ui.Label6 = new QLabel(QStringLiteral("Output Folder:"), ui.Frame3);
    ui.Label6->setObjectName(QStringLiteral("Label6"));
    // These two labels get Verdana and a size fitted to their text by adjustSize; only their
    // top-left corner comes from twips.
    ui.Label6->setFont(WindowHelpers::VerdanaFont());
    ui.Label6->adjustSize();
    ui.Label6->move(Twips(150, 720, 0, 0).topLeft());
    ui.txtoutfolder = Box(ui.Frame3, "txtoutfolder", "", 1440, 720, 2880, 285);
    // Read-only, so the output folder box changes only through Browse.
    ui.txtoutfolder->setReadOnly(true);
    ui.txtoutfolder->setFont(WindowHelpers::VerdanaFont());
    ui.cmdoutput = Button(ui.Frame3, "cmdoutput", "Browse", 4440, 720, 855, 255);
    ui.Label7 = new QLabel(QStringLiteral("Output File:"), ui.Frame3);
    ui.Label7->setObjectName(QStringLiteral("Label7"));
    ui.Label7->setFont(WindowHelpers::VerdanaFont());
    ui.Label7->adjustSize();
    ui.Label7->move(Twips(165, 1200, 0, 0).topLeft());
    ui.txtoutfile = Box(ui.Frame3, "txtoutfile", "", 1440, 1200, 2895, 285);
    ui.txtoutfile->setFont(WindowHelpers::VerdanaFont());
    ui.cmdBack3 = Button(ui.F3, "cmdBack3", "< Back", 1680, 3120, 1920, 375);
    ui.cmdNext3 = Button(ui.F3, "cmdNext3", "Next >", 3600, 3120, 1935, 375);

    ui.Label1[6] =
        Lines(ui.F4, "Label1_6",
              "Now you are ready to build you own ebook, please click next to open the main software "
              "window to customize other setting and option, then you can click build ebook button to "
              "begin the build process",
              360, 720, 5175, 1095);
    ui.Command3 = Button(ui.F4, "Command3", "< Back", 1680, 3120, 1920, 375);
    ui.Command2 = Button(ui.F4, "Command2", "Main Software", 3600, 3120, 1935, 375);

    connect(ui.browse1, &QPushButton::clicked, this, [this] { browse1_Click(); });
    connect(ui.cmdNext1, &QPushButton::clicked, this, [this] { cmdNext1_Click(); });
    connect(ui.cmdBack2, &QPushButton::clicked, this, [this] { cmdBack2_Click(); });
    connect(ui.cmdNext2, &QPushButton::clicked, this, [this] { cmdNext2_Click(); });
    connect(ui.cmdBack3, &QPushButton::clicked, this, [this] { cmdBack3_Click(); });
    connect(ui.cmdoutput, &QPushButton::clicked, this, [this] { cmdoutput_Click(); });
    connect(ui.cmdNext3, &QPushButton::clicked, this, [this] { cmdNext3_Click(); });
    connect(ui.Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(ui.Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void wizard::Form_Load() {
    hideall();
    main_.SSTab1Select(1);
    // Construction ends with only step 1 visible.
    ui.F1->setVisible(true);
}

// A dialog would close on Escape and lose what the steps hold; the wizard leaves only by its
// buttons and its close box.
void wizard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void wizard::hideall() {
    for (QGroupBox* frame : {ui.F1, ui.F2, ui.F3, ui.F4})
        frame->setVisible(false);
}

// isHidden reads each frame's own flag, so the answer holds even before the dialog itself is
// shown; 0 means no frame is showing.
int wizard::VisibleStep() const {
    const QGroupBox* frames[] = {ui.F1, ui.F2, ui.F3, ui.F4};
    for (int i = 0; i < 4; ++i) {
        if (!frames[i]->isHidden())
            return i + 1;
    }
    return 0;
}

// step must be 1 to 4, because it indexes frames[step - 1].
void wizard::showStep(int step) {
    hideall();
    QGroupBox* frames[] = {ui.F1, ui.F2, ui.F3, ui.F4};
    frames[step - 1]->setVisible(true);
}

void wizard::browse1_Click() {
    // An empty result means the browser was cancelled, and both the box and the main window stay
    // as they were.
    const std::string chosen = WindowHelpers::BrowseFolder(&main_, FolderPrompt);
    if (chosen.empty())
        return;
    const std::string path = ModMain::AddBackslash(chosen);
    ui.txtpath->setText(platform::FromPath(path));
    // The main window gets the folder at once, before Next, so it follows each browse even if the
    // user never presses Next.
    main_.TakeContentFolder(path);
}

void wizard::cmdNext1_Click() {
    // The path box is editable, so a folder typed by hand reaches the main window here without
    // Browse.
    main_.setTxtpath(PathText(ui.txtpath));
    showStep(2);
}

void wizard::cmdBack2_Click() {
    showStep(1);
}

void wizard::cmdNext2_Click() {
    main_.setTitle(Text(ui.title));
    main_.setEbookid(Text(ui.ebookid));
    main_.setAuthor(Text(ui.author));
    // The comment is a multi-line box, so it is read with toPlainText rather than through Text.
    main_.setComment(platform::ToText(ui.comment->toPlainText()));
    showStep(3);
}

void wizard::cmdBack3_Click() {
    showStep(2);
}

void wizard::cmdoutput_Click() {
    const std::string chosen = WindowHelpers::BrowseFolder(&main_, FolderPrompt);
    if (chosen.empty())
        return;
    const std::string path = ModMain::AddBackslash(chosen);
    ui.txtoutfolder->setText(platform::FromPath(path));
    main_.setTxtoutfolder(path);
    // Browse also pushes the current output file name, so the main window holds both fields even
    // if the wizard is closed before the last step.
    main_.setTxtoutfile(PathText(ui.txtoutfile));
}

void wizard::cmdNext3_Click() {
    showStep(4);
}

// Back from the last step goes to step 3, as the other Back buttons do.
void wizard::Command3_Click() {
    showStep(3);
}

void wizard::Command2_Click() {
    // Both output fields are copied again here, which picks up a file name typed after the last
    // Browse.
    main_.setTxtoutfolder(PathText(ui.txtoutfolder));
    main_.setTxtoutfile(PathText(ui.txtoutfile));
    // accept closes the dialog with the Accepted result; leaving by the close box skips this final
    // copy.
    accept();
}
