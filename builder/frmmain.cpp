// The main window's start-up, handlers and field access; the controls' places are in frmmain_layout.cpp.
#include "frmmain.h"

#include "app_info.h"
#include "build_engine.h"
#include "controls.h"
#include "dir_listing.h"
#include "help_menus.h"
#include "modmain.h"
#include "project_file.h"
#include "qt_text.h"
#include "text_codec.h"
#include "window_helpers.h"
#include "wizard.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>

// The pictures live in the window library's resources.
static void InitPictures() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this call stays at file scope. It runs
    // before the layout, which loads the pictures.
    Q_INIT_RESOURCE(builder);
}

namespace {

const char* const FolderPrompt = "Choose the folder were all your files are in below:";
const char* const IndexPageTitle = "Select Your Default Home Page";
// The filter is pairs split by '|', a description and then a pattern; FilterIndex 1 picks the
// first pair.
const char* const IndexPageFilter = "Htm File (*.htm)|*.htm|Html File (*.html)|*.html|All Files (*.*)|*.*";

// The window's run-time caption, kept nibble-swapped in the program.
constexpr unsigned char ScrambledCaption[] = {
    0x15, 0x57, 0x96, 0xC6, 0xC6, 0x16, 0xD6, 0xF6, 0x27, 0x56, 0x02, 0x05, 0x16, 0x76,
    0x56, 0x77, 0x27, 0x96, 0x76, 0x86, 0x47, 0x02, 0x05, 0x27, 0xF6, 0x02, 0xD2, 0x02,
    0x54, 0xD2, 0x24, 0xF6, 0xF6, 0xB6, 0x02, 0x24, 0x57, 0x96, 0xC6, 0x46, 0x56, 0x27};

// Ordinary text boxes convert through ToText and FromText, giving the UTF-8 text that BuildWindow
// expects.
std::string Text(const QLineEdit* box) {
    return platform::ToText(box->text());
}

void SetText(QLineEdit* box, const std::string& text) {
    box->setText(platform::FromText(text));
}

// Boxes that hold a folder or a file name keep the file system's bytes.
std::string PathText(const QLineEdit* box) {
    return platform::ToPath(box->text());
}

void SetPathText(QLineEdit* box, const std::string& path) {
    box->setText(platform::FromPath(path));
}

// Clears a radio button even where it is the selected one of its exclusive frame.
void ClearOption(QRadioButton* button) {
    // An exclusive group refuses to uncheck its checked button. Exclusivity is turned off just
    // long enough to clear the button, which leaves no option in the frame selected.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

} // namespace

// std::_Exit ends the process at once, without destructors, atexit handlers or stream flushing. It
// is a pointer, so another function can be put in its place.
void (*frmmain::EndAtOnce)() = [] { std::_Exit(0); };

std::string frmmain::RunTimeCaption() {
    return SwapNibbles(
        std::string_view(reinterpret_cast<const char*>(ScrambledCaption), sizeof ScrambledCaption));
}

frmmain::frmmain(QWidget* parent) : QMainWindow(parent) {
    // The order matters: pictures before the layout that shows them, and the layout before the
    // handlers that connect to its controls.
    InitPictures();
    buildLayout();
    connectHandlers();
    WindowHelpers::CaptionsOnFrameLines(this);
    WindowHelpers::UseTextBoxKeys(this);
    // A single shot gives one delayed repaint for each pause in painting.
    listPaint_.setSingleShot(true);
    connect(&listPaint_, &QTimer::timeout, this, [this] {
        // Updates come back on and the list is painted now. The clock then restarts, so the next
        // entries are timed from this paint.
        ui.lstFiles->setUpdatesEnabled(true);
        ui.lstFiles->repaint();
        listPainted_.start();
    });
    // A project's password comes from the keyring when it answers, which may be after its prompt.
    passwordSettle_.setInterval(100);
    connect(&passwordSettle_, &QTimer::timeout, this, [this] {
        // Settle runs every 100 ms from passwordPending onward, and stops once passwordState no
        // longer waits.
        passwordState.Settle(*this);
        if (!passwordState.Waiting())
            passwordSettle_.stop();
    });
}

frmmain::~frmmain() = default;

void frmmain::connectHandlers() {
    connect(ui.cmdopen, &QPushButton::clicked, this, [this] { cmdopen_Click(); });
    connect(ui.Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(ui.cmdselall, &QPushButton::clicked, this, [this] { LbSelect(); });
    connect(ui.passprotect, &QCheckBox::clicked, this, [this] { passprotect_Click(); });
    // What the author types is the password from then on, whatever the project held.
    connect(ui.password, &QLineEdit::textEdited, this, [this] { passwordState.Forget(); });
    // Each radio button is paired with its option, so a single handler serves all four.
    const std::pair<QRadioButton*, ActionOption> options[] = {{ui.onLoad_msg, ActionOption::onLoad_msg},
                                                              {ui.onLoad_Url, ActionOption::onLoad_Url},
                                                              {ui.OnExit_msg, ActionOption::OnExit_msg},
                                                              {ui.onExit_url, ActionOption::onExit_url}};
    for (const auto& [button, option] : options)
        connect(button, &QRadioButton::clicked, this,
                [this, option = option] { ActionOption_Click(option); });
    connect(ui.Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(ui.cmdoutput, &QPushButton::clicked, this, [this] { cmdoutput_Click(); });
    connect(ui.cmdcompile, &QPushButton::clicked, this, [this] { cmdcompile_Click(); });
    connect(ui.cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });

    for (ClickLabel* label :
         {ui.Label8, ui.Label9, ui.Label10, ui.Label13, ui.Label14, ui.Label15, ui.Label29, ui.Label30,
          ui.Label31, ui.Label32, ui.Label33, ui.Label27, ui.Label17}) {
        // The clicked label's object name, as text, is what ShowHelpBox receives.
        connect(label, &ClickLabel::clicked, this,
                [this, label] { HelpMenus::ShowHelpBox(this, platform::ToText(label->objectName())); });
    }

    connect(ui.mnStandard, &QAction::triggered, this, [this] { ProjectFile::NewProject(*this); });
    connect(ui.mnOpen, &QAction::triggered, this, [this] { ProjectFile::OpenProject(*this); });
    connect(ui.mnSave, &QAction::triggered, this, [this] { ProjectFile::SaveProject(*this); });
    // The menu item goes through the same password check as the Build button.
    connect(ui.mnBuild, &QAction::triggered, this, [this] { cmdcompile_Click(); });
    connect(ui.mnExit, &QAction::triggered, this, [this] { mnExit_Click(); });
    connect(ui.mnHelpContent, &QAction::triggered, this, [this] { HelpMenus::mnHelpContent_Click(this); });
    connect(ui.mnTutorial, &QAction::triggered, this, [this] { HelpMenus::mnTutorial_Click(this); });
    connect(ui.mnWizard, &QAction::triggered, this, [this] { mnWizard_Click(); });
    connect(ui.mnThisSoftware, &QAction::triggered, this, [this] { SSTab1Select(5); });
    connect(ui.mnWebsite, &QAction::triggered, this, [this] { HelpMenus::mnWebsite_Click(this); });
    connect(ui.mnUpdate, &QAction::triggered, this, [this] { HelpMenus::mnUpdate_Click(this); });
}

// Each step runs even when the one before it failed.
void frmmain::Form_Load(const std::string& commandLine) {
    SSTab1Select(0);
    // A project named on the command line loads first. The date, version and template list are
    // then set whatever that load did.
    if (!commandLine.empty())
        ProjectFile::loadProject(*this, commandLine);
    SetText(ui.txtDate, ModMain::BuildDateText(QDate::currentDate()));
    const platform::Version version = platform::ProgramVersion();
    // Example: version 2.5 shows as "Ver.2.5".
    ui.lbVer->setText(QStringLiteral("Ver.%1.%2").arg(version.major).arg(version.minor));
    ui.lbVer->adjustSize();
    // setPath re-reads the folder, so the template list is filled here.
    ui.File1->setPath(platform::ProgramFolder() + "/template");
    WindowHelpers::FlattenControls(this);
    // The flat border is thinner: fitted again, the list still ends at a whole row.
    FitWholeRows(ui.lstFiles, CheckRowHeight(ui.lstFiles));
    setWindowTitle(platform::FromText(RunTimeCaption()));
    ui.Label20->setText(
        QStringLiteral("Ver. %1.%2 Build %3").arg(version.major).arg(version.minor).arg(version.revision));
    ui.Label20->adjustSize();
}

void frmmain::cmdopen_Click() {
    // A cancel gives no folder; the root "/" is one character long and still a folder.
    const std::string chosen = WindowHelpers::BrowseFolder(this, FolderPrompt);
    if (chosen.empty())
        return;
    // The folder always gets passed on through AddBackslash.
    TakeContentFolder(ModMain::AddBackslash(chosen));
}

void frmmain::TakeContentFolder(const std::string& path) {
    // The content folder also becomes ModMain::ProjectFolder and the output folder. The list is
    // then refilled with every file unchecked, in the listing's order.
    setTxtpath(path);
    ModMain::ProjectFolder = path;
    setTxtoutfolder(path);
    lstFilesClear();
    for (const std::string& name : platform::ListFiles(path)) {
        lstFilesAddUnchecked(name);
        // Yielding after each entry keeps the window responsive while a large folder is listed;
        // paintListNowAndThen keeps the painting cheap.
        DoEvents();
    }
}

void frmmain::cmdoutput_Click() {
    const std::string chosen = WindowHelpers::BrowseFolder(this, FolderPrompt);
    if (!chosen.empty())
        setTxtoutfolder(ModMain::AddBackslash(chosen));
}

void frmmain::Command1_Click() {
    // Its own title: the dialog is shared, and would show the title the project commands left in it.
    commonDialog_.DialogTitle = IndexPageTitle;
    commonDialog_.Filter = IndexPageFilter;
    commonDialog_.FilterIndex = 1;
    // A cancelled dialog leaves the index page as it was, whatever name an earlier use left behind.
    if (!platform::desktop().ShowOpen(this, commonDialog_))
        return;
    const std::string& name = commonDialog_.FileName;
    // Only the part after the last '/' goes in the box: /home/u/book/index.htm gives index.htm. A
    // name without '/' leaves the box unchanged.
    const auto slash = name.rfind('/');
    if (slash != std::string::npos)
        setTxthomepage(name.substr(slash + 1));
}

void frmmain::LbSelect() {
    for (int i = 0; i < ui.lstFiles->count(); ++i)
        ui.lstFiles->item(i)->setCheckState(Qt::Checked);
    // A single update repaints the list once after every entry is checked.
    ui.lstFiles->update();
}

void frmmain::lstFilesSetChecked(int index, bool checked) {
    // An index with no entry is ignored, because item() then returns null.
    if (QListWidgetItem* entry = ui.lstFiles->item(index))
        entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

std::string frmmain::PreviewTemplate() const {
    // Example: with nothing selected this is the program folder followed by /template/default.tpl.
    return platform::ProgramFolder() + "/template/" + File1Selected().value_or("default.tpl");
}

void frmmain::Command3_Click() {
    // With no template selected, the one the build would take.
    const std::string path = PreviewTemplate();
    // The template file itself is handed to the desktop to start.
    if (!platform::desktop().StartProgram(path, {}, platform::WindowStyle::Normal)) {
        platform::desktop().MsgBox(this, "The template could not be started:\r\n\r\n" + path,
                                   platform::MsgButtons::Ok, platform::MsgIcon::Information, Caption());
    }
}

void frmmain::cmdcompile_Click() {
    // An empty box in place of a password that was not recovered is no password for the e-book.
    if (passprotect() && passwordState.Unrecovered()) {
        platform::desktop().MsgBox(this,
                                   "This ebook is password protected, but the project's password was not "
                                   "recovered.\r\nType the password in the password box, then build again.",
                                   platform::MsgButtons::Ok, platform::MsgIcon::Information, Caption());
        // The user is taken to the tab with the password box, and that box gets the focus.
        SSTab1Select(2);
        ui.password->setFocus();
        return;
    }
    ModMain::BuildEbook(*this);
}

void frmmain::cmdExit_Click() {
    close();
}

void frmmain::mnWizard_Click() {
    // The wizard runs modally until it is closed.
    wizard dialog(*this);
    dialog.exec();
}

void frmmain::mnExit_Click() {
    // Each of SaveQuestion's three answers is handled below.
    switch (ProjectFile::SaveQuestion(*this)) {
    case ProjectFile::SaveAnswer::EndAtOnce:
        // The process ends here, so the close handler never asks a second time.
        EndAtOnce();
        return;
    case ProjectFile::SaveAnswer::Saved:
        // The builder ends as the window closes, without asking again.
        saved_ = true;
        close();
        return;
    case ProjectFile::SaveAnswer::NotSaved:
        return; // the work is only in the window: it stays
    }
}

void frmmain::closeEvent(QCloseEvent* event) {
    // Set only by the Exit menu after a save, so the question is not asked again.
    if (saved_) {
        event->accept();
        return;
    }
    switch (ProjectFile::SaveQuestion(*this)) {
    case ProjectFile::SaveAnswer::EndAtOnce:
        EndAtOnce();
        // The event is ignored only if EndAtOnce returns; in that case the window stays.
        event->ignore();
        return;
    case ProjectFile::SaveAnswer::Saved:
        event->accept();
        return;
    case ProjectFile::SaveAnswer::NotSaved:
        // A cancelled or failed save: the project is still only in the window, so it stays open.
        event->ignore();
        return;
    }
}

// Field access.

std::optional<std::string> frmmain::File1Selected() const {
    const int index = ui.File1->ListIndex();
    // A list with no selection gives no template name.
    if (index < 0)
        return std::nullopt;
    return ui.File1->List(index);
}

std::string frmmain::txtpath() const {
    return PathText(ui.txtpath);
}
void frmmain::setTxtpath(const std::string& text) {
    SetPathText(ui.txtpath, text);
}
int frmmain::lstFilesCount() const {
    return ui.lstFiles->count();
}

std::string frmmain::lstFilesItem(int index) const {
    return WindowHelpers::EntryName(ui.lstFiles->item(index));
}

bool frmmain::lstFilesChecked(int index) const {
    const QListWidgetItem* entry = ui.lstFiles->item(index);
    // A missing entry counts as unchecked.
    return entry && entry->checkState() == Qt::Checked;
}

std::string frmmain::txthomepage() const {
    return PathText(ui.txthomepage);
}
void frmmain::setTxthomepage(const std::string& text) {
    SetPathText(ui.txthomepage, text);
}
void frmmain::txthomepageSetFocus() {
    ui.txthomepage->setFocus();
}
std::string frmmain::txtoutfolder() const {
    return PathText(ui.txtoutfolder);
}
void frmmain::setTxtoutfolder(const std::string& text) {
    SetPathText(ui.txtoutfolder, text);
}
std::string frmmain::txtoutfile() const {
    return PathText(ui.txtoutfile);
}
void frmmain::setTxtoutfile(const std::string& text) {
    SetPathText(ui.txtoutfile, text);
}
std::string frmmain::title() const {
    return Text(ui.title);
}
void frmmain::setTitle(const std::string& text) {
    SetText(ui.title, text);
}
std::string frmmain::author() const {
    return Text(ui.author);
}
void frmmain::setAuthor(const std::string& text) {
    SetText(ui.author, text);
}
std::string frmmain::ebookid() const {
    return Text(ui.ebookid);
}
void frmmain::setEbookid(const std::string& text) {
    SetText(ui.ebookid, text);
}
std::string frmmain::comment() const {
    return platform::ToText(ui.comment->toPlainText());
}
void frmmain::setComment(const std::string& text) {
    ui.comment->setPlainText(platform::FromText(text));
}
bool frmmain::passprotect() const {
    return ui.passprotect->isChecked();
}
void frmmain::setPassprotectValue(int value) {
    ui.passprotect->setChecked(value != 0);
}
std::string frmmain::password() const {
    return Text(ui.password);
}
void frmmain::setPassword(const std::string& text) {
    SetText(ui.password, text);
}
void frmmain::setPasswordEnabled(bool enabled) {
    ui.password->setEnabled(enabled);
}
int frmmain::norightclick() const {
    // The check boxes are reported as 1 or 0, the form the settings take.
    return ui.norightclick->isChecked() ? 1 : 0;
}
void frmmain::setNorightclick(int value) {
    ui.norightclick->setChecked(value != 0);
}
int frmmain::EncryptContent() const {
    return ui.EncryptContent->isChecked() ? 1 : 0;
}
void frmmain::setEncryptContent(int value) {
    ui.EncryptContent->setChecked(value != 0);
}
int frmmain::printing() const {
    return ui.printing->isChecked() ? 1 : 0;
}
void frmmain::setPrinting(int value) {
    ui.printing->setChecked(value != 0);
}

bool frmmain::File1Select(const std::string& name) {
    // The selection is cleared first, so a name that is not found leaves nothing selected. An
    // empty name means no template and counts as success.
    ui.File1->clearSelection();
    if (name.empty())
        return true;
    for (int i = 0; i < ui.File1->count(); ++i) {
        if (ui.File1->List(i) == name) {
            // In single selection mode, making a row current also selects it.
            ui.File1->setCurrentRow(i);
            return true;
        }
    }
    return false;
}
bool frmmain::onLoad_msg() const {
    return ui.onLoad_msg->isChecked();
}
bool frmmain::onLoad_Url() const {
    return ui.onLoad_Url->isChecked();
}
bool frmmain::OnExit_msg() const {
    return ui.OnExit_msg->isChecked();
}
bool frmmain::onExit_url() const {
    return ui.onExit_url->isChecked();
}

QRadioButton* frmmain::optionButton(ActionOption option) const {
    switch (option) {
    case ActionOption::onLoad_msg:
        return ui.onLoad_msg;
    case ActionOption::onLoad_Url:
        return ui.onLoad_Url;
    case ActionOption::OnExit_msg:
        return ui.OnExit_msg;
    case ActionOption::onExit_url:
        return ui.onExit_url;
    }
    // This is reached only by a value outside the four options.
    return nullptr;
}

QLineEdit* frmmain::actionBox(ActionText box) const {
    switch (box) {
    case ActionText::txtLoad_msg:
        return ui.txtLoad_msg;
    case ActionText::txtLoad_Url:
        return ui.txtLoad_Url;
    case ActionText::txtExit_Msg:
        return ui.txtExit_Msg;
    case ActionText::txtExit_Url:
        return ui.txtExit_Url;
    }
    return nullptr;
}

void frmmain::setOptionValue(ActionOption option, bool selected) {
    QRadioButton* button = optionButton(option);
    // Checking a button clears its siblings by itself, but clearing a checked button needs
    // ClearOption.
    if (selected)
        button->setChecked(true);
    else
        ClearOption(button);
}

std::string frmmain::txtLoad_msg() const {
    return Text(ui.txtLoad_msg);
}
std::string frmmain::txtLoad_Url() const {
    return Text(ui.txtLoad_Url);
}
std::string frmmain::txtExit_Msg() const {
    return Text(ui.txtExit_Msg);
}
std::string frmmain::txtExit_Url() const {
    return Text(ui.txtExit_Url);
}
void frmmain::setActionText(ActionText box, const std::string& text) {
    SetText(actionBox(box), text);
}
void frmmain::setActionTextEnabled(ActionText box, bool enabled) {
    actionBox(box)->setEnabled(enabled);
}
void frmmain::ActionTextSetFocus(ActionText box) {
    actionBox(box)->setFocus();
}
void frmmain::lstFilesClear() {
    ui.lstFiles->clear();
}

void frmmain::lstFilesAddUnchecked(const std::string& name) {
    auto* entry = new QListWidgetItem;
    WindowHelpers::SetEntryName(entry, name);
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Unchecked);
    ui.lstFiles->addItem(entry);
    paintListNowAndThen();
}

// The list is filled with a yield to the event loop after each entry; painted at every yield, the
// painting would cost more than the filling. While entries keep coming it is painted every 50 ms, and
// once more when they stop.
void frmmain::paintListNowAndThen() {
    constexpr qint64 kEvery = 50;
    // When updates are already off, a delayed repaint is pending and covers this entry.
    if (!ui.lstFiles->updatesEnabled())
        return; // a paint is due already
    // The first entry, or one at least 50 ms after the last paint, paints normally and restarts
    // the clock.
    if (!listPainted_.isValid() || listPainted_.elapsed() >= kEvery) {
        listPainted_.start();
        return;
    }
    ui.lstFiles->setUpdatesEnabled(false);
    // Example: an entry 20 ms after a paint turns updates off and sets the timer to 30 ms. Entries
    // arriving before then stop at the check above.
    listPaint_.start(static_cast<int>(kEvery - listPainted_.elapsed()));
}

void frmmain::SSTab1Select(int tab) {
    ui.SSTab1->setCurrentIndex(tab);
}
void frmmain::Bar2Show() {
    ui.Bar2->show();
}
void frmmain::Bar2Hide() {
    ui.Bar2->hide();
}
int frmmain::bar1Width() const {
    // At 15 twips per pixel, a bar 200 pixels wide is 3000 twips.
    return ui.bar1->width() * 15;
}

void frmmain::setBar2Width(int twips) {
    // Px turns the twips back into pixels, and the height is kept.
    ui.Bar2->resize(WindowHelpers::Px(twips), ui.Bar2->height());
}

void frmmain::setLabel18(const std::string& text) {
    ui.Label18->setText(platform::FromText(text));
}
void frmmain::Redraw() {
    // repaint() paints at once rather than scheduling it, so progress shows during a long step.
    repaint();
}
std::string frmmain::Caption() const {
    return platform::ToText(windowTitle());
}
void frmmain::DoEvents() {
    QCoreApplication::processEvents();
}
void frmmain::DoEventsWithoutInput() {
    // Keyboard and mouse events stay queued, so clicks cannot start new work during the caller's
    // step.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
void frmmain::passwordPending() {
    // Starts the 100 ms checks for the keyring's answer.
    passwordSettle_.start();
}
