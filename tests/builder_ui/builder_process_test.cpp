// The real builder program on the X display: its window carries the start-up's caption, a project
// named on the command line is read before the window shows, Preview starts a real template, and the
// "Compile Finished." question's Yes starts the real e-book.
#include "app_info.h"
#include "controls.h"
#include "frmmain.h"
#include "help_menus.h"
#include "project_file.h"
#include "wait_for.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <signal.h>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

const QString kCaption = QStringLiteral("Quillamore Pagewright Pro - E-Book Builder");
const std::string kProgram = std::string(WD_BIN_DIR) + "/wrightdesk";

// Visible X windows whose name matches the pattern.
std::set<QString> Windows(const QString& namePattern) {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), namePattern});
    search.waitForFinished(10000);
    std::set<QString> ids;
    for (const QString& line :
         QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        ids.insert(line.trimmed());
    return ids;
}

qint64 WindowPid(const QString& id) {
    QProcess pid;
    pid.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), id});
    pid.waitForFinished(10000);
    return QString::fromLatin1(pid.readAllStandardOutput()).trimmed().toLongLong();
}

// Waits until a visible window of the pattern shows; its id, or "" after the time is up.
QString WaitForWindow(const QString& namePattern, const std::function<bool(const QString&)>& accept,
                      int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (const QString& id : Windows(namePattern)) {
            if (accept(id))
                return id;
        }
        QApplication::processEvents();
        QThread::msleep(200);
    }
    return {};
}

// Runs xdotool with the arguments and waits for it.
void Xdo(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(10000);
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
    }
    void TearDown() override {
        if (builder.state() != QProcess::NotRunning) {
            builder.kill();
            builder.waitForFinished(5000);
        }
        std::error_code ignored;
        fs::remove(beside, ignored);
    }
    // The real templates in the template folder beside this test program, the one beside the builder.
    bool TemplatesBeside() {
        if (!fs::exists(templates / "default.tpl"))
            return false;
        beside = fs::path(platform::ProgramFolder()) / "template";
        std::error_code ignored;
        fs::remove(beside, ignored);
        fs::create_directory_symlink(templates, beside);
        return true;
    }
    // Waits for a window, not one of `before`, of a process running the program at `path`; its pid, or
    // 0 after the time is up.
    static qint64 WaitForWindowOf(const fs::path& path, const std::set<QString>& before, int seconds) {
        const fs::path expected = fs::canonical(path);
        qint64 found = 0;
        WaitForWindow(
            QStringLiteral("."),
            [&](const QString& w) {
                if (before.count(w))
                    return false;
                const qint64 pid = WindowPid(w);
                std::error_code error;
                if (pid > 0 && fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == expected) {
                    found = pid;
                    return true;
                }
                return false;
            },
            seconds);
        return found;
    }

    QProcess builder;
    const fs::path templates = WD_TEMPLATE_DIR;
    fs::path beside;
};

TEST_F(ProcessTest, TheWindowCarriesTheStartUpCaption) {
    builder.start(QString::fromStdString(kProgram), {});
    ASSERT_TRUE(builder.waitForStarted(10000));
    const QString id = WaitForWindow(
        QStringLiteral("^") + kCaption + QStringLiteral("$"),
        [&](const QString& w) { return WindowPid(w) == builder.processId(); }, 30);
    EXPECT_FALSE(id.isEmpty()) << "no window named " << kCaption.toStdString();

    // The caption is kept scrambled in the program.
    std::ifstream in(kProgram, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.find(kCaption.toStdString()), std::string::npos);
    EXPECT_EQ(bytes.find("E-Book Builder"), std::string::npos);
}

TEST_F(ProcessTest, ACommandLineProjectIsReadBeforeTheWindowShows) {
    // A project of another version asks its question while the main window is not yet there.
    QTemporaryDir temp;
    frmmain fields;
    const std::string path = temp.filePath(QStringLiteral("old project.pgw")).toStdString();
    ASSERT_NE(ProjectFile::Write(fields, path, platform::Version{2, 4, 1}), ProjectFile::WriteResult::Failed);

    builder.start(QString::fromStdString(kProgram), {QString::fromStdString(path)});
    ASSERT_TRUE(builder.waitForStarted(10000));
    const auto ours = [&](const QString& w) { return WindowPid(w) == builder.processId(); };
    const QString question = WaitForWindow(QStringLiteral("^Wrong Version!$"), ours, 30);
    ASSERT_FALSE(question.isEmpty());
    QThread::msleep(500);
    EXPECT_TRUE(WaitForWindow(QStringLiteral("^") + kCaption + QStringLiteral("$"), ours, 1).isEmpty());
}

TEST_F(ProcessTest, AMissingCommandLineProjectIsReportedNotAskedAbout) {
    QTemporaryDir temp;
    const std::string path = temp.filePath(QStringLiteral("nonexistent.pgw")).toStdString();
    builder.start(QString::fromStdString(kProgram), {QString::fromStdString(path)});
    ASSERT_TRUE(builder.waitForStarted(10000));
    const auto ours = [&](const QString& w) { return WindowPid(w) == builder.processId(); };
    EXPECT_FALSE(WaitForWindow(QStringLiteral("^Open Project$"), ours, 30).isEmpty())
        << "no message about the missing project";
    EXPECT_TRUE(WaitForWindow(QStringLiteral("^Wrong Version!$"), ours, 1).isEmpty());
}

// File > Exit as the author uses it, with the pointer and the keyboard on the real dialogs.
class ExitTest : public ProcessTest {
protected:
    bool Ours(const QString& window) { return WindowPid(window) == builder.processId(); }

    // Starts the builder; its main window, or "" when none showed.
    QString Start() {
        builder.start(QString::fromStdString(kProgram), {});
        if (!builder.waitForStarted(10000))
            return {};
        return WaitForWindow(
            QStringLiteral("^") + kCaption + QStringLiteral("$"), [&](const QString& w) { return Ours(w); },
            30);
    }

    // File > Exit, Yes: the save dialog shows.
    void ExitYes(const QString& main) {
        const auto ours = [&](const QString& w) { return Ours(w); };
        // The File menu's title sits at the menu bar's left end.
        const std::size_t before = Windows(QStringLiteral(".*")).size();
        Xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), main, QStringLiteral("15"),
             QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")});
        for (int i = 0; i < 100 && Windows(QStringLiteral(".*")).size() <= before; ++i)
            QThread::msleep(100); // until the menu shows
        Xdo({QStringLiteral("key"), QStringLiteral("e")});
        ASSERT_FALSE(WaitForWindow(QStringLiteral("^Save Project$"), ours, 30).isEmpty());
        Xdo({QStringLiteral("key"), QStringLiteral("Return")}); // Yes, the default
        ASSERT_FALSE(WaitForWindow(QStringLiteral("^Save your project to:$"), ours, 30).isEmpty());
    }

    // Types the name into the save dialog; the message box that follows has shown and is answered.
    void SaveAs(const std::string& path) {
        Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
             QString::fromStdString(path)});
        Xdo({QStringLiteral("key"), QStringLiteral("Return")});
        ASSERT_FALSE(WaitForWindow(
                         QStringLiteral("^Saving Project$"), [&](const QString& w) { return Ours(w); }, 30)
                         .isEmpty());
        Xdo({QStringLiteral("key"), QStringLiteral("Return")});
    }
};

// Yes and a cancelled save keep the builder; Yes and a save end it.
TEST_F(ExitTest, ExitEndsTheBuilderOnceTheProjectIsSaved) {
    QTemporaryDir temp;
    const std::string path = temp.filePath(QStringLiteral("kept.pgw")).toStdString();
    const QString main = Start();
    ASSERT_FALSE(main.isEmpty());

    ExitYes(main);
    Xdo({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_FALSE(builder.waitForFinished(2000)) << "the builder ended without a save";
    ASSERT_EQ(builder.state(), QProcess::Running);

    ExitYes(main);
    SaveAs(path);
    EXPECT_TRUE(builder.waitForFinished(30000)) << "the builder stayed open after the save";
    EXPECT_EQ(builder.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(builder.exitCode(), 0);
    EXPECT_TRUE(fs::exists(path) && fs::file_size(path) > 0);
}

// A save over the file size limit fails with a message, and the builder goes on with the work.
TEST_F(ExitTest, ASaveOverTheFileSizeLimitKeepsTheBuilder) {
    QTemporaryDir temp;
    const std::string path = temp.filePath(QStringLiteral("large.pgw")).toStdString();
    builder.setChildProcessModifier([] {
        const rlimit limit{200, 200}; // more than the banner, less than a project
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    const QString main = Start();
    ASSERT_FALSE(main.isEmpty());
    ExitYes(main);
    SaveAs(path);
    EXPECT_FALSE(builder.waitForFinished(2000)) << "the builder ended";
    EXPECT_EQ(builder.state(), QProcess::Running);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ProcessTest, PreviewStartsARealTemplate) {
    if (!TemplatesBeside())
        GTEST_SKIP() << "the templates are not built in " << templates;
    frmmain window;
    window.Form_Load("");
    window.show();
    const int index = [&] {
        for (int i = 0; i < window.ui.File1->count(); ++i)
            if (window.ui.File1->List(i) == "default.tpl")
                return i;
        return -1;
    }();
    ASSERT_GE(index, 0);
    window.ui.File1->setCurrentRow(index);

    const std::set<QString> before = Windows(QStringLiteral("."));
    window.ui.Command3->click();
    const qint64 started = WaitForWindowOf(templates / "default.tpl", before, 60);
    EXPECT_NE(started, 0) << "no template window showed";
    EXPECT_TRUE(window.isVisible()); // the builder goes on
    if (started > 0)
        ::kill(static_cast<pid_t>(started), SIGTERM);
}

// What the README tells a new user to do: the sample project, Select All, Build, and Yes to the
// question; the e-book is started through the desktop as a program, and its window shows.
TEST_F(ProcessTest, TheSampleProjectBuildsAndYesShowsTheEbooksWindow) {
    if (!TemplatesBeside())
        GTEST_SKIP() << "the templates are not built in " << templates;
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::string books = temp.filePath(QStringLiteral("sample-books")).toStdString();
    fs::create_directory(books);
    const std::string project = books + "/sample.pgw";
    QProcess make;
    make.start(QString::fromStdString(std::string(WD_BIN_DIR) + "/wd_make_sample_project"),
               {QStringLiteral(WD_FIXTURES_DIR "/../../examples/sample"), QString::fromStdString(books),
                QString::fromStdString(project)});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

    frmmain window;
    window.Form_Load(project);
    window.show();
    window.ui.SSTab1->setCurrentIndex(1);
    window.ui.cmdselall->click();
    window.ui.SSTab1->setCurrentIndex(4);
    const std::set<QString> before = Windows(QStringLiteral("."));
    // Every box the build shows, in order: Yes to the first, and any other closed after it is read.
    std::vector<std::string> boxes;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
        if (QAbstractButton* yes = box->button(QMessageBox::Yes); yes && boxes.size() == 1)
            yes->click();
        else
            box->close();
    });
    answer.start(20);
    window.ui.cmdcompile->click();
    answer.stop();
    ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? "no box" : boxes.back());
    EXPECT_EQ(boxes[0].rfind("Compile Finished.: Your ebook has now been compiled to", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find(books + "/sample.exe"), std::string::npos) << boxes[0];

    const qint64 started = WaitForWindowOf(books + "/sample.exe", before, 120);
    EXPECT_NE(started, 0) << "no window of the sample e-book showed";
    if (started > 0)
        ::kill(static_cast<pid_t>(started), SIGTERM);
}

// Where the desktop has no program to open addresses with, the About menu's two items say so and
// show the address, so that the author can open it by hand.
TEST_F(ProcessTest, WithoutAnOpenerTheAboutItemsShowTheAddress) {
    QTemporaryDir empty; // the search path holds no opener, and no browser is named
    ASSERT_TRUE(empty.isValid());
    qputenv("PATH", empty.path().toLocal8Bit());
    for (const char* name : {"BROWSER", "DEFAULT_BROWSER"})
        qunsetenv(name);
    frmmain window;
    window.Form_Load("");
    window.show();
    const struct {
        QAction* item;
        std::string address;
    } items[] = {{window.ui.mnWebsite, platform::MakerAddress()},
                 {window.ui.mnUpdate, HelpMenus::UpdateAddress()}};
    for (const auto& item : items) {
        SCOPED_TRACE(item.address);
        std::string shown;
        EXPECT_TRUE(testsupport::WhileModalBoxShows(
            "the box after " + item.item->text().toStdString(), [&] { item.item->trigger(); },
            [&](QWidget& box) {
                if (auto* message = qobject_cast<QMessageBox*>(&box))
                    shown = message->windowTitle().toStdString() + ": " + message->text().toStdString();
                box.close();
            }));
        EXPECT_EQ(shown, window.Caption() + ": The address could not be opened:\n\n" + item.address);
    }
}

} // namespace
