// The real builder program on the X display: its window carries the start-up's caption, a project
// named on the command line is read before the window shows, and Preview starts a real template.
#include "app_info.h"
#include "controls.h"
#include "frmmain.h"
#include "project_file.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <signal.h>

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
    }
    QProcess builder;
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

TEST_F(ProcessTest, PreviewStartsARealTemplate) {
    const fs::path templates = WD_TEMPLATE_DIR;
    if (!fs::exists(templates / "default.tpl"))
        GTEST_SKIP() << "the templates are not built in " << templates;
    // The template folder beside this test program is the one beside the builder.
    const fs::path beside = fs::path(platform::ProgramFolder()) / "template";
    std::error_code ignored;
    fs::remove(beside, ignored);
    fs::create_directory_symlink(templates, beside);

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
    const fs::path expected = fs::canonical(templates / "default.tpl");
    qint64 started = 0;
    const QString id = WaitForWindow(
        QStringLiteral("."),
        [&](const QString& w) {
            if (before.count(w))
                return false;
            const qint64 pid = WindowPid(w);
            std::error_code error;
            if (pid > 0 && fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == expected) {
                started = pid;
                return true;
            }
            return false;
        },
        60);
    EXPECT_FALSE(id.isEmpty()) << "no template window showed";
    EXPECT_TRUE(window.isVisible()); // the builder goes on
    if (started > 0)
        ::kill(static_cast<pid_t>(started), SIGTERM);
    fs::remove(beside, ignored);
}

} // namespace
