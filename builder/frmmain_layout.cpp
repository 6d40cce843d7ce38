// The main window's controls at their places; the handlers are in frmmain.cpp.
#include "controls.h"
#include "form_font.h"
#include "frmmain.h"
#include "window_helpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSvgRenderer>

using WindowHelpers::Twips;
using WindowHelpers::VerdanaFont;

namespace {

// Sets the Qt object name and hands back the same pointer, so creating, naming and storing a
// control fit in one expression; the names mostly repeat the ui field names, so findChild can
// reach a control by its field's name.
template <class T> T* Named(T* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// In a frame or panel: the place is relative to it.
template <class T> T* At(T* control, int left, int top, int width, int height) {
    // Twips turns the form's coordinates into a pixel rectangle, and the position is relative to
    // the parent, so the control must already sit in its frame or panel; returning the control
    // lets the call wrap a constructor.
    control->setGeometry(Twips(left, top, width, height));
    return control;
}

// The font is set before adjustSize, because sizing first would fit the form font and clip or pad
// the Verdana text. Callers then only move the label, taking just the position from Twips with
// zero width and height. A null parent is used where TabPage::place adopts the label afterwards.
QLabel* SizedLabel(QWidget* parent, const char* name, const char* text, bool verdana) {
    auto* label = Named(new QLabel(QString::fromLatin1(text), parent), name);
    if (verdana)
        label->setFont(VerdanaFont());
    label->adjustSize();
    return label;
}

// Starts as a Px(255) square; the At or place call that follows gives it 255 by 255 again, at its
// spot beside a control.
ClickLabel* HelpMark(QWidget* parent, const char* name) {
    auto* label = Named(new ClickLabel(QStringLiteral("?"), parent), name);
    QFont font = platform::FormFont();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
    label->resize(WindowHelpers::Px(255), WindowHelpers::Px(255));
    return label;
}

// Same pattern as SizedLabel for one-line boxes, but with no sizing, since every caller sets the
// geometry.
QLineEdit* TextBox(QWidget* parent, const char* name, const char* text, bool verdana) {
    auto* box = Named(new QLineEdit(QString::fromLatin1(text), parent), name);
    if (verdana)
        box->setFont(VerdanaFont());
    return box;
}

// Draws at twice the pixels with a device pixel ratio of 2, so the pixmap reports `size` in
// logical pixels yet stays sharp on high-density screens: for 16 by 16 it holds 32 by 32 pixels.
// It is cleared to transparent first because a new QPixmap's contents are undefined, and the
// render rectangle is in logical units because the painter already applies the ratio.
QPixmap Picture(const QString& resource, QSize size) {
    QSvgRenderer renderer(resource);
    QPixmap pixmap(size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

} // namespace

void frmmain::buildLayout() {
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(QStringLiteral("Quillamore Pagewright Professional"));
    // Fixed border, a close box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QIcon icon;
    // Six square sizes of the same picture let the system pick a fitting size rather than scale
    // one.
    for (int side : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(Picture(QStringLiteral(":/builder/icon.svg"), QSize(side, side)));
    setWindowIcon(icon);
    setFont(platform::FormFont());

    auto* inner = new QWidget(this);
    // The area under the menu bar; SSTab1 sits inside it 120 units from the top and left, which
    // leaves 8655 - 120 - 8355 = 180 on the right and 5310 - 120 - 4935 = 255 at the bottom.
    inner->setFixedSize(WindowHelpers::Px(8655), WindowHelpers::Px(5310));
    setCentralWidget(inner);

    ui.SSTab1 = Named(new TabControl(inner), "SSTab1");
    ui.SSTab1->setGeometry(Twips(120, 120, 8355, 4935));
    // Each addPage appends a tab, so the order of these calls fixes the page indices.
    buildMenus();
    buildProjectTab();
    buildContentTab();
    buildSecurityTab();
    buildOptionsTab();
    buildBuildTab();
    buildAboutTab();
    ui.SSTab1->setCurrentIndex(0);
    // SetFixedSize on QMainWindow's own layout makes the window take the size hint of the fixed
    // central widget plus the menu bar, so the user can't resize it, in line with the fixed
    // border.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void frmmain::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setFont(QApplication::font()); // menus keep the desktop's own font
    auto item = [this](QMenu* menu, const char* name, const char* caption) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    ui.mnFile = Named(bar->addMenu(QStringLiteral("File")), "mnFile");
    ui.mnNew = Named(ui.mnFile->addMenu(QStringLiteral("New Project")), "mnNew");
    ui.mnStandard = item(ui.mnNew, "mnStandard", "Standard Ebook");
    ui.mnOpen = item(ui.mnFile, "mnOpen", "Open Project");
    ui.mnSave = item(ui.mnFile, "mnSave", "Save Project");
    ui.mnFile->addSeparator()->setObjectName(QStringLiteral("sp"));
    ui.mnBuild = item(ui.mnFile, "mnBuild", "Build E-Book");
    ui.mnFile->addSeparator()->setObjectName(QStringLiteral("sp2"));
    // The "&" marks the next letter as the Alt-key mnemonic and isn't shown, as with "&Select
    // All", "&Build" and "E&xit" on the buttons.
    ui.mnExit = item(ui.mnFile, "mnExit", "&Exit");

    ui.mnHelp = Named(bar->addMenu(QStringLiteral("Help")), "mnHelp");
    ui.mnHelpContent = item(ui.mnHelp, "mnHelpContent", "Help Content");
    ui.mnTutorial = item(ui.mnHelp, "mnTutorial", "Tutorial");
    ui.mnWizard = item(ui.mnHelp, "mnWizard", "Wizard");

    ui.mnabout = Named(bar->addMenu(QStringLiteral("About")), "mnabout");
    ui.mnThisSoftware = item(ui.mnabout, "mnThisSoftware", "This Software");
    ui.mnWebsite = item(ui.mnabout, "mnWebsite", "Visit Website");
    ui.mnUpdate = item(ui.mnabout, "mnUpdate", "Check Update");
}

void frmmain::buildProjectTab() {
    // Controls on the page itself are created without a parent and given page coordinates through
    // TabPage::place; controls inside Frame4 take the frame as parent and coordinates relative to
    // it.
    TabPage* tab = ui.SSTab1->addPage(QStringLiteral("Project"));
    ui.Label2 = SizedLabel(nullptr, "Label2", "Load Project:", true);
    tab->place(ui.Label2, QRect(Twips(240, 840, 0, 0).topLeft(), ui.Label2->size()));
    ui.txtpath = TextBox(nullptr, "txtpath", "", true);
    tab->place(ui.txtpath, Twips(240, 1080, 6015, 285));
    ui.Label8 = HelpMark(nullptr, "Label8");
    tab->place(ui.Label8, Twips(6360, 1080, 255, 255));
    ui.cmdopen = Named(new QPushButton(QStringLiteral("Browse")), "cmdopen");
    tab->place(ui.cmdopen, Twips(6720, 1080, 795, 225));

    ui.Frame4 = Named(new QGroupBox(QStringLiteral("Ebook Info")), "Frame4");
    tab->place(ui.Frame4, Twips(240, 1440, 7335, 3255));
    QGroupBox* frame = ui.Frame4;
    // One row per caption: its Label1 index, its text and its top inside Frame4. The rows run in
    // screen order, not index order, so Label1[4] is the title's caption at the top.
    const struct {
        int index;
        const char* caption;
        int top;
    } labels[] = {
        {4, "Ebook Title", 360}, {1, "Ebook ID", 720}, {2, "Ebook Author", 1080}, {3, "Ebook Comment", 1440}};
    // Each caption sits 120 units below its box's top (360 against 240 for the title), and its
    // object name becomes "Label1_4" and so on.
    for (const auto& l : labels) {
        ui.Label1[l.index] = At(new QLabel(QString::fromLatin1(l.caption), frame), 120, l.top, 1575, 255);
        ui.Label1[l.index]->setObjectName(QStringLiteral("Label1_%1").arg(l.index));
    }
    ui.title = At(TextBox(frame, "title", "My Ebook", false), 1920, 240, 5055, 285);
    ui.ebookid = At(TextBox(frame, "ebookid", "Book-01", false), 1920, 600, 1935, 285);
    ui.Label28 = At(Named(new QLabel(QStringLiteral("Ebook Date"), frame), "Label28"), 4080, 600, 975, 255);
    ui.txtDate = At(TextBox(frame, "txtDate", "", false), 5280, 600, 1695, 285);
    ui.txtDate->setAlignment(Qt::AlignCenter);
    ui.author = At(TextBox(frame, "author", "Jorn T. Pakel", false), 1920, 960, 5055, 285);
    ui.comment = At(Named(new QPlainTextEdit(frame), "comment"), 1920, 1320, 5055, 1125);
}

void frmmain::buildContentTab() {
    TabPage* tab = ui.SSTab1->addPage(QStringLiteral("Content"));
    ui.Frame2 = Named(new QGroupBox(QStringLiteral("Ebook Content")), "Frame2");
    tab->place(ui.Frame2, Twips(240, 720, 7335, 3975));
    QGroupBox* frame = ui.Frame2;
    // Both captions on this page are sized to their text and then moved to a position relative to
    // Frame2.
    ui.Label4 = SizedLabel(frame, "Label4", "Index Page: Select Your Default Home Page", true);
    ui.Label4->move(Twips(120, 360, 0, 0).topLeft());
    ui.txthomepage = At(TextBox(frame, "txthomepage", "", true), 120, 720, 5685, 285);
    ui.Label9 = At(HelpMark(frame, "Label9"), 5880, 720, 255, 255);
    ui.Command1 =
        At(Named(new QPushButton(QStringLiteral("Browse"), frame), "Command1"), 6240, 720, 975, 255);
    ui.Label5 = SizedLabel(frame, "Label5", "Please check the files you want to include:", true);
    ui.Label5->move(Twips(120, 1200, 0, 0).topLeft());
    ui.lstFiles = At(Named(new QListWidget(frame), "lstFiles"), 120, 1440, 5700, 2310);
    // Entries keep the order they were added in, so an index given to lstFilesItem or
    // lstFilesChecked means the entry added at that position.
    ui.lstFiles->setSortingEnabled(false);
    // The list is filled with a yield to the event loop after each entry. Laid out whole at each yield
    // it would cost time in proportion to its length per entry; entries of one height, laid out a batch
    // at a time, cost the same however long the list is.
    ui.lstFiles->setUniformItemSizes(true);
    ui.lstFiles->setLayoutMode(QListView::Batched);
    FitWholeRows(ui.lstFiles, CheckRowHeight(ui.lstFiles));
    ui.Label10 = At(HelpMark(frame, "Label10"), 5880, 1440, 255, 255);
    ui.cmdselall =
        At(Named(new QPushButton(QStringLiteral("&Select All"), frame), "cmdselall"), 6240, 1440, 975, 330);
}

void frmmain::buildSecurityTab() {
    TabPage* tab = ui.SSTab1->addPage(QStringLiteral("Security"));
    ui.Frame1 = Named(new QGroupBox(QStringLiteral("Security")), "Frame1");
    tab->place(ui.Frame1, Twips(240, 720, 2655, 2535));
    QGroupBox* frame = ui.Frame1;
    ui.passprotect = At(Named(new QCheckBox(QStringLiteral("Password Protect"), frame), "passprotect"), 240,
                        360, 2040, 255); // one pixel short of its "?" label
    ui.Label13 = At(HelpMark(frame, "Label13_0"), 2280, 360, 255, 255);
    ui.password = At(TextBox(frame, "password", "Type In your Password", false), 240, 720, 2175, 285);
    // The mask covers the default text too, so it shows as bullets; the box starts disabled.
    ui.password->setEchoMode(QLineEdit::Password);
    ui.password->setEnabled(false);
    ui.norightclick = At(Named(new QCheckBox(QStringLiteral("Disable View Source"), frame), "norightclick"),
                         240, 1200, 1935, 375);
    ui.Label14 = At(HelpMark(frame, "Label14"), 2280, 1320, 255, 255);
    ui.EncryptContent =
        At(Named(new QCheckBox(QStringLiteral("Encrypt Html Content"), frame), "EncryptContent"), 240, 1680,
           2040, 255); // one pixel short of its "?" label
    ui.Label15 = At(HelpMark(frame, "Label15"), 2280, 1680, 255, 255);
    ui.printing = At(Named(new QCheckBox(QStringLiteral("Disable Print Button"), frame), "printing"), 240,
                     2040, 2025, 255); // up to its "?" label, so the caption fits
    ui.Label29 = At(HelpMark(frame, "Label29"), 2280, 2040, 255, 255);
}

void frmmain::buildOptionsTab() {
    TabPage* tab = ui.SSTab1->addPage(QStringLiteral("Options"));
    ui.Frame9 = Named(new QGroupBox(QStringLiteral("General Options")), "Frame9");
    tab->place(ui.Frame9, Twips(240, 720, 7815, 3735));
    ui.Frame10 =
        At(Named(new QGroupBox(QStringLiteral("On Ebook Load"), ui.Frame9), "Frame10"), 240, 480, 7335, 1215);
    ui.Frame11 = At(Named(new QGroupBox(QStringLiteral("On Ebook Exit"), ui.Frame9), "Frame11"), 240, 1920,
                    7335, 1215);

    // Each option reaches up to its text box, so that neither covers the other and the caption fits.
    auto option = [](QGroupBox* frame, const char* name, const char* caption, int top) {
        // 240 + 2265 = 2505, which ends 15 units before the text boxes begin at 2520.
        return At(Named(new QRadioButton(QString::fromLatin1(caption), frame), name), 240, top, 2265, 255);
    };
    auto actionBox = [](QGroupBox* frame, const char* name, int top) {
        // Each box runs from 2520 to 6855, just short of the "?" marks at 6960, and starts
        // disabled.
        QLineEdit* box = At(TextBox(frame, name, "", false), 2520, top, 4335, 285);
        box->setEnabled(false);
        return box;
    };
    // Radio buttons exclude each other per parent widget, so the two in Frame10 (load) exclude
    // each other and the two in Frame11 (exit) do likewise, while a load choice leaves the exit
    // choice alone; none starts checked.
    ui.onLoad_msg = option(ui.Frame10, "onLoad_msg", "Display Mesages", 360);
    ui.txtLoad_msg = actionBox(ui.Frame10, "txtLoad_msg", 360);
    ui.Label30 = At(HelpMark(ui.Frame10, "Label30"), 6960, 360, 255, 255);
    ui.onLoad_Url = option(ui.Frame10, "onLoad_Url", "Open Website URL", 720);
    ui.txtLoad_Url = actionBox(ui.Frame10, "txtLoad_Url", 720);
    ui.Label31 = At(HelpMark(ui.Frame10, "Label31"), 6960, 720, 255, 255);

    ui.OnExit_msg = option(ui.Frame11, "OnExit_msg", "Display Mesages", 360);
    ui.txtExit_Msg = actionBox(ui.Frame11, "txtExit_Msg", 360);
    ui.Label32 = At(HelpMark(ui.Frame11, "Label32"), 6960, 360, 255, 255);
    ui.onExit_url = option(ui.Frame11, "onExit_url", "Open Website URL", 720);
    ui.txtExit_Url = actionBox(ui.Frame11, "txtExit_Url", 720);
    ui.Label33 = At(HelpMark(ui.Frame11, "Label33"), 6960, 720, 255, 255);
}

void frmmain::buildBuildTab() {
    TabPage* tab = ui.SSTab1->addPage(QStringLiteral("Build"));
    ui.Frame3 = Named(new QGroupBox(QString()), "Frame3");
    tab->place(ui.Frame3, Twips(240, 840, 7815, 2175));
    QGroupBox* frame = ui.Frame3;
    ui.Label12 = At(Named(new QLabel(QStringLiteral("Template"), frame), "Label12"), 240, 360, 975, 255);
    ui.File1 = At(Named(new FileListBox(frame), "File1"), 1440, 240, 2295, 675);
    // Only files matching *.tpl are listed.
    ui.File1->setPattern("*.tpl");
    ui.File1->FitWholeRows();
    ui.Label27 = At(HelpMark(frame, "Label27"), 3840, 240, 255, 255);
    ui.Command3 =
        At(Named(new QPushButton(QStringLiteral("Preview"), frame), "Command3"), 3840, 600, 1095, 255);
    ui.Label6 = SizedLabel(frame, "Label6", "Output Folder:", true);
    ui.Label6->move(Twips(150, 1080, 0, 0).topLeft());
    ui.txtoutfolder = At(TextBox(frame, "txtoutfolder", "", true), 1440, 1080, 4800, 285);
    // Typing is blocked; code can still set the folder, for example through setTxtoutfolder.
    ui.txtoutfolder->setReadOnly(true);
    ui.cmdoutput =
        At(Named(new QPushButton(QStringLiteral("Browse"), frame), "cmdoutput"), 6600, 1080, 855, 255);
    ui.Label7 = SizedLabel(frame, "Label7", "Output File:", true);
    ui.Label7->move(Twips(165, 1440, 0, 0).topLeft());
    ui.txtoutfile = At(TextBox(frame, "txtoutfile", "", true), 1440, 1440, 4815, 285);

    ui.cmdcompile = Named(new QPushButton(QStringLiteral("&Build")), "cmdcompile");
    // 5640 + 1200 = 6840, the left edge of cmdExit, so the two buttons meet without overlapping.
    tab->place(ui.cmdcompile, Twips(5640, 3480, 1200, 350)); // clear of cmdExit
    ui.cmdExit = Named(new QPushButton(QStringLiteral("E&xit")), "cmdExit");
    tab->place(ui.cmdExit, Twips(6840, 3480, 1215, 350));
    // Track, fill and label lie on top of each other in this order.
    ui.bar1 = Named(new Shape(nullptr, false, Qt::black), "bar1");
    tab->place(ui.bar1, Twips(240, 4440, 7815, 255));
    ui.Bar2 = Named(new Shape(nullptr, true, Qt::blue), "Bar2");
    tab->place(ui.Bar2, Twips(240, 4440, 135, 255));
    ui.Bar2->hide();
    // Red on the track, white on the blue fill.
    auto* progress = Named(new BarLabel(QStringLiteral("Build Progress 0%"), Qt::red, Qt::white), "Label18");
    // WindowText is set red here too, matching the red given for the track.
    QPalette red = progress->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    progress->setPalette(red);
    tab->place(progress, Twips(3240, 4440, 1695, 255));
    progress->setFill(ui.Bar2);
    ui.Label18 = progress;
}

void frmmain::buildAboutTab() {
    TabPage* tab = ui.SSTab1->addPage(QStringLiteral("About"));
    ui.Frame6 = Named(new QWidget(), "Frame6");
    // A plain QWidget paints no background unless autoFillBackground is on; with it on, the white
    // Window colour fills the panel.
    ui.Frame6->setAutoFillBackground(true);
    QPalette white = ui.Frame6->palette();
    white.setColor(QPalette::Window, Qt::white);
    ui.Frame6->setPalette(white);
    tab->place(ui.Frame6, Twips(240, 720, 7815, 3855));
    QWidget* panel = ui.Frame6;
    // Covers the whole panel from 0,0 at the panel's own size, and is created first so the
    // pictures and text lie above it.
    ui.Shape1 = At(Named(new Shape(panel, false, Qt::black), "Shape1"), 0, 0, 7815, 3855);
    ui.Image2 = At(Named(new QLabel(panel), "Image2"), 360, 120, 6855, 1320); // clear of Image1
    // The picture is rendered at the label's size, so At must set the geometry first; done
    // earlier, it would use the label's default size.
    ui.Image2->setScaledContents(true);
    ui.Image2->setPixmap(Picture(QStringLiteral(":/builder/banner.svg"), ui.Image2->size()));
    ui.Label20 = Named(new QLabel(panel), "Label20");
    ui.Label20->setAlignment(Qt::AlignCenter);
    ui.Label20->move(Twips(3630, 840, 0, 0).topLeft());
    ui.Image1 = At(Named(new QLabel(panel), "Image1"), 2760, 1440, 405, 450);
    ui.Image1->setScaledContents(true);
    ui.Image1->setPixmap(Picture(QStringLiteral(":/builder/quill.svg"), ui.Image1->size()));
    ui.Label19 = At(Named(new QLabel(QStringLiteral("Quillamore Pagewright Pro"), panel), "Label19"), 3360,
                    1560, 3255, 255);
    ui.Label19->setFont(VerdanaFont(9.75, true));
    ui.lbVer = Named(new QLabel(panel), "lbVer");
    ui.lbVer->setFont(VerdanaFont(9.75, true));
    ui.lbVer->move(Twips(6720, 1560, 0, 0).topLeft());

    // The warning label, bordered, in the free lower part of the panel.
    ui.Label17 = At(Named(new ClickLabel(panel), "Label17"), 360, 2280, 7095, 1095);
    // The box frame draws the border; word wrap with centred text breaks the long warning into
    // lines within the 7095-unit width, the 6-pixel margin keeps it off the border, and the
    // pointing cursor marks it as clickable.
    ui.Label17->setFrameStyle(QFrame::Box | QFrame::Plain);
    ui.Label17->setWordWrap(true);
    ui.Label17->setAlignment(Qt::AlignCenter);
    ui.Label17->setMargin(6);
    ui.Label17->setCursor(Qt::PointingHandCursor);
    ui.Label17->setText(QStringLiteral(
        "Warning: an e-book carries its pages, pictures and information inside one program file. The "
        "password keeps readers out of the e-book's window but encrypts nothing: anyone who has the file "
        "can read what it stores with other tools. Keep your content folder and save your project."));
}
