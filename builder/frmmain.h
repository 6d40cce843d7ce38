/*
 * Declares the builder's main window, a fixed-size QMainWindow that also serves as the BuildWindow
 * and ProjectWindow the build and project code work through, so that code reads and writes a
 * project through the small accessors below rather than through widgets. buildLayout and its
 * per-page helpers create every control and store it in the public `ui` struct, which the
 * accessors and click handlers then use. Form_Load runs once after construction and before the
 * window is shown.
 */
#pragma once
// The builder's main window: the whole project lives in its controls. The build and the project
// commands reach its fields through BuildWindow and ProjectWindow.
#include "build_window.h"
#include "desktop.h"
#include "project_window.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <string>

// Forward declarations are enough because this class holds these types only through pointers,
// which keeps the Qt widget headers out of every file that includes this one.
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class ClickLabel;
class FileListBox;
class Shape;
class TabControl;

// One object stands behind both interfaces; the overrides below are the window's side of them,
// named after the controls they stand for.
class frmmain final : public QMainWindow, public BuildWindow, public ProjectWindow {
    Q_OBJECT
public:
    explicit frmmain(QWidget* parent = nullptr);
    ~frmmain() override;

    // The start-up, run once before the window is shown; `commandLine` is the whole text after the
    // program's name.
    void Form_Load(const std::string& commandLine);

    // The controls, named as the author's forms name them.
    struct Controls {
        // Holds six pages in the order buildLayout adds them: Project 0, Content 1, Security 2,
        // Options 3, Build 4, About 5; the window opens on 0.
        TabControl* SSTab1 = nullptr;
        // Project
        QLabel* Label2 = nullptr;
        QLineEdit* txtpath = nullptr;
        // Each ClickLabel that sits beside a control in these groups is a bold blue "?" mark made
        // by HelpMark; Label17 on the About page is the bordered warning text instead.
        ClickLabel* Label8 = nullptr;
        QPushButton* cmdopen = nullptr;
        QGroupBox* Frame4 = nullptr;
        // buildProjectTab fills indices 1 to 4 (1 ID, 2 author, 3 comment, 4 title); index 0 stays
        // null.
        QLabel* Label1[5] = {};
        QLineEdit* title = nullptr;
        QLineEdit* ebookid = nullptr;
        QLabel* Label28 = nullptr;
        QLineEdit* txtDate = nullptr;
        QLineEdit* author = nullptr;
        QPlainTextEdit* comment = nullptr;
        // Content
        QGroupBox* Frame2 = nullptr;
        QLabel* Label4 = nullptr;
        QLineEdit* txthomepage = nullptr;
        ClickLabel* Label9 = nullptr;
        QPushButton* Command1 = nullptr;
        QLabel* Label5 = nullptr;
        QListWidget* lstFiles = nullptr;
        ClickLabel* Label10 = nullptr;
        QPushButton* cmdselall = nullptr;
        // Security
        QGroupBox* Frame1 = nullptr;
        QCheckBox* passprotect = nullptr;
        ClickLabel* Label13 = nullptr;
        QLineEdit* password = nullptr;
        QCheckBox* norightclick = nullptr;
        ClickLabel* Label14 = nullptr;
        QCheckBox* EncryptContent = nullptr;
        ClickLabel* Label15 = nullptr;
        QCheckBox* printing = nullptr;
        ClickLabel* Label29 = nullptr;
        // Options
        QGroupBox* Frame9 = nullptr;
        QGroupBox* Frame10 = nullptr;
        QGroupBox* Frame11 = nullptr;
        QRadioButton* onLoad_msg = nullptr;
        QRadioButton* onLoad_Url = nullptr;
        QRadioButton* OnExit_msg = nullptr;
        QRadioButton* onExit_url = nullptr;
        // The four action boxes start disabled, and setActionTextEnabled switches them on and off.
        QLineEdit* txtLoad_msg = nullptr;
        QLineEdit* txtLoad_Url = nullptr;
        QLineEdit* txtExit_Msg = nullptr;
        QLineEdit* txtExit_Url = nullptr;
        ClickLabel* Label30 = nullptr;
        ClickLabel* Label31 = nullptr;
        ClickLabel* Label32 = nullptr;
        ClickLabel* Label33 = nullptr;
        // Build
        QGroupBox* Frame3 = nullptr;
        QLabel* Label12 = nullptr;
        FileListBox* File1 = nullptr;
        ClickLabel* Label27 = nullptr;
        QPushButton* Command3 = nullptr;
        QLabel* Label6 = nullptr;
        QLineEdit* txtoutfolder = nullptr;
        QPushButton* cmdoutput = nullptr;
        QLabel* Label7 = nullptr;
        QLineEdit* txtoutfile = nullptr;
        QPushButton* cmdcompile = nullptr;
        QPushButton* cmdExit = nullptr;
        // bar1 is the black track across the Build page, Bar2 the blue fill over its left end,
        // hidden at start, and Label18 the percentage caption above both.
        Shape* bar1 = nullptr;
        Shape* Bar2 = nullptr;
        QLabel* Label18 = nullptr;
        // About
        QWidget* Frame6 = nullptr;
        Shape* Shape1 = nullptr;
        QLabel* Image2 = nullptr;
        QLabel* Label20 = nullptr;
        QLabel* Image1 = nullptr;
        QLabel* Label19 = nullptr;
        QLabel* lbVer = nullptr;
        ClickLabel* Label17 = nullptr;
        // Menus
        QMenu* mnFile = nullptr;
        QMenu* mnNew = nullptr;
        QAction* mnStandard = nullptr;
        QAction* mnOpen = nullptr;
        QAction* mnSave = nullptr;
        QAction* mnBuild = nullptr;
        QAction* mnExit = nullptr;
        QMenu* mnHelp = nullptr;
        QAction* mnHelpContent = nullptr;
        QAction* mnTutorial = nullptr;
        QAction* mnWizard = nullptr;
        QMenu* mnabout = nullptr;
        QAction* mnThisSoftware = nullptr;
        QAction* mnWebsite = nullptr;
        QAction* mnUpdate = nullptr;
    } ui;

    // Checks every entry of the file list.
    void LbSelect();
    // Takes a chosen content folder (with its trailing "/"): the folder boxes, ProjectFolder and a
    // fresh unchecked file list. The wizard's folder chooser shares it.
    void TakeContentFolder(const std::string& path);
    void lstFilesSetChecked(int index, bool checked);

    // Handlers of the author's clicks.
    void cmdopen_Click();
    void cmdoutput_Click();
    void Command1_Click();
    void Command3_Click();
    void cmdcompile_Click();
    void cmdExit_Click();
    void mnWizard_Click(); // modal; returns when the wizard closes
    void mnExit_Click();   // the save question; the window closes after a save

    // The template Preview starts.
    std::string PreviewTemplate() const;
    // The caption the start-up sets.
    static std::string RunTimeCaption();
    // Ends the program at once (No to the save question); tests replace it.
    static void (*EndAtOnce)();

    // BuildWindow and ProjectWindow.
    std::optional<std::string> File1Selected() const override;
    std::string txtpath() const override;
    void setTxtpath(const std::string& text) override;
    int lstFilesCount() const override;
    std::string lstFilesItem(int index) const override;
    bool lstFilesChecked(int index) const override;
    std::string txthomepage() const override;
    void setTxthomepage(const std::string& text) override;
    void txthomepageSetFocus() override;
    std::string txtoutfolder() const override;
    void setTxtoutfolder(const std::string& text) override;
    std::string txtoutfile() const override;
    void setTxtoutfile(const std::string& text) override;
    std::string title() const override;
    void setTitle(const std::string& text) override;
    std::string author() const override;
    void setAuthor(const std::string& text) override;
    std::string ebookid() const override;
    void setEbookid(const std::string& text) override;
    std::string comment() const override;
    void setComment(const std::string& text) override;
    bool passprotect() const override;
    void setPassprotectValue(int value) override;
    std::string password() const override;
    void setPassword(const std::string& text) override;
    void setPasswordEnabled(bool enabled) override;
    int norightclick() const override;
    void setNorightclick(int value) override;
    int EncryptContent() const override;
    void setEncryptContent(int value) override;
    int printing() const override;
    void setPrinting(int value) override;
    bool File1Select(const std::string& name) override;
    bool onLoad_msg() const override;
    bool onLoad_Url() const override;
    bool OnExit_msg() const override;
    bool onExit_url() const override;
    void setOptionValue(ActionOption option, bool selected) override;
    std::string txtLoad_msg() const override;
    std::string txtLoad_Url() const override;
    std::string txtExit_Msg() const override;
    std::string txtExit_Url() const override;
    void setActionText(ActionText box, const std::string& text) override;
    void setActionTextEnabled(ActionText box, bool enabled) override;
    void ActionTextSetFocus(ActionText box) override;
    void lstFilesClear() override;
    void lstFilesAddUnchecked(const std::string& name) override;
    void SSTab1Select(int tab) override;
    void Bar2Show() override;
    void Bar2Hide() override;
    int bar1Width() const override;
    void setBar2Width(int twips) override;
    void setLabel18(const std::string& text) override;
    void Redraw() override;
    std::string Caption() const override;
    // Returns the member by reference, so every caller shares one dialog object that lives as long
    // as the window.
    platform::CommonDialog& CommonDialog1() override { return commonDialog_; }
    // The window itself is handed out as the owner for dialogs.
    QWidget* DialogOwner() override { return this; }
    void DoEvents() override;
    void DoEventsWithoutInput() override;
    void passwordPending() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Creates every control and fills `ui`; until it runs, every field of `ui` is nullptr.
    void buildLayout();
    void buildProjectTab();
    void buildContentTab();
    void buildSecurityTab();
    void buildOptionsTab();
    void buildBuildTab();
    void buildAboutTab();
    void buildMenus();
    void connectHandlers();
    QRadioButton* optionButton(ActionOption option) const;
    QLineEdit* actionBox(ActionText box) const;
    void paintListNowAndThen();

    platform::CommonDialog commonDialog_;
    bool saved_ = false; // saved on the way out: closing asks nothing more
    QElapsedTimer listPainted_;
    QTimer listPaint_;
    QTimer passwordSettle_;
};
