// The Qt desktop itself, with each modal dialog answered from a timer while it runs.
#include "desktop.h"
#include "qt_text.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shares one QApplication across the suite. Each desktop call blocks in its dialog's own event
// loop, so dialogs are answered by a timer that polls for the active modal widget.
class QtDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The argument storage is static because QApplication keeps referring to argc and argv for
        // as long as it exists.
        static int argc = 1;
        static char name[] = "wd_platform_qt_desktop_tests";
        static char* argv[] = {name, nullptr};
        // Never destroyed: a key event's input device would outlive the application at exit.
        static QApplication* const app = new QApplication(argc, argv);
        (void)app;
    }
    // Runs answer on the first modal dialog that opens.
    static void whenModal(std::function<void(QWidget*)> answer) {
        // The timer lives on the heap and deletes itself after answering. It therefore outlasts
        // whenModal and fires inside the dialog's event loop.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, answer] {
            // Polling every 10 ms covers the time before the dialog appears, and the timer stops
            // after the first modal it finds.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                timer->stop();
                timer->deleteLater();
                answer(modal);
            }
        });
        timer->start(10);
    }
};

TEST_F(QtDesktop, MessageBoxShowsTextTitleButtonsAndGivesTheAnswer) {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        for (auto* button : box->buttons())
            buttons << box->button(box->standardButton(button))->text().remove('&');
        // Clicking No ends the dialog's loop, so MsgBox can return.
        box->button(QMessageBox::No)->click();
    });
    const auto result = platform::desktop().MsgBox(nullptr,
                                                   "File B\xC3\xBC"
                                                   "cher/caf\xE9 \xD0\xB6 exists\r\nOverwrite?",
                                                   platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                                                   "Overwrite \xE2\x82\xAC Confirmation");
    EXPECT_EQ(result, platform::MsgResult::No);
    // UTF-8 shows as written; a name's byte that is not UTF-8 shows as a replacement character.
    EXPECT_EQ(text, QString::fromUtf8("File Bücher/caf\uFFFD ж exists\nOverwrite?"));
    EXPECT_EQ(title, QString::fromUtf8("Overwrite € Confirmation"));
    EXPECT_EQ(icon, QMessageBox::Question);
    // A YesNo box must show exactly two buttons.
    EXPECT_EQ(buttons.size(), 2);
}

TEST_F(QtDesktop, EscapeGivesCancelOrOk) {
    struct Case {
        platform::MsgButtons buttons;
        platform::MsgResult escape;
    };
    for (const Case c : {Case{platform::MsgButtons::YesNoCancel, platform::MsgResult::Cancel},
                         Case{platform::MsgButtons::OkCancel, platform::MsgResult::Cancel},
                         Case{platform::MsgButtons::Ok, platform::MsgResult::Ok}}) {
        // reject() acts as Escape: boxes with Cancel answer Cancel, and an Ok-only box answers Ok.
        whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        EXPECT_EQ(platform::desktop().MsgBox(nullptr, "text", c.buttons, platform::MsgIcon::None, "t"),
                  c.escape);
    }
}

// A Yes/No box must stay open after both Escape and close, and only its default button ends it.
// YesNoDefaultNo moves the default from Yes to No.
TEST_F(QtDesktop, AYesNoQuestionWaitsForAButtonAndFitsItsTitle) {
    const std::string title = "Quillamore Pagewright Pro - E-Book Builder";
    struct Case {
        platform::MsgButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };
    for (const Case c : {Case{platform::MsgButtons::YesNo, QMessageBox::Yes},
                         Case{platform::MsgButtons::YesNoDefaultNo, QMessageBox::No}}) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        bool seen = false, openAfterEscape = false, openAfterClose = false;
        int width = 0;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = true;
            width = box->width();
            defaultButton = box->standardButton(box->defaultButton());
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
            // processEvents lets the key event take effect before visibility is read.
            QApplication::processEvents();
            openAfterEscape = box->isVisible();
            box->close();
            QApplication::processEvents();
            openAfterClose = box->isVisible();
            box->defaultButton()->click(); // Enter
        });
        const auto result =
            platform::desktop().MsgBox(nullptr, "Go on?", c.buttons, platform::MsgIcon::None, title);
        ASSERT_TRUE(seen);
        EXPECT_TRUE(openAfterEscape);
        EXPECT_TRUE(openAfterClose);
        EXPECT_EQ(defaultButton, c.defaultButton);
        EXPECT_EQ(result, c.defaultButton == QMessageBox::Yes ? platform::MsgResult::Yes : platform::MsgResult::No);
        QFont bold = QApplication::font();
        bold.setBold(true);
        // The box must be more than 100 pixels wider than the title measured in the bold
        // application font.
        EXPECT_GT(width, QFontMetrics(bold).horizontalAdvance(QString::fromStdString(title)) + 100)
            << "room for the whole title beside the window manager's icon and buttons";
    }
}

TEST_F(QtDesktop, OpenDialogStartsWhereTheLastUseLeftIt) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QDir(folder.path()).mkdir("sub");
    const QString chosen = folder.path() + "/sub/page.html";
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    platform::CommonDialog dialog;
    dialog.DialogTitle = "Choose \xE2\x82\xAC";
    dialog.Filter = "Htm File (*.htm)|*.htm|Html File (*.html)|*.html|All Files (*.*)|*.*";
    // FilterIndex counts from 1, so 2 preselects the second filter, while InitDir sets the folder
    // the chooser opens in.
    dialog.FilterIndex = 2;
    dialog.InitDir = platform::ToPath(folder.path() + "/sub");
    QString title, startFolder, startFilter;
    QStringList filters;
    whenModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        title = chooser->windowTitle();
        filters = chooser->nameFilters();
        startFilter = chooser->selectedNameFilter();
        startFolder = chooser->directory().absolutePath();
        // Selecting the file and accepting stand for the user's choice. Afterwards FileName holds
        // the chosen path and FilterIndex the chosen filter.
        chooser->selectFile(chosen);
        static_cast<QDialog*>(chooser)->accept();
    });
    ASSERT_TRUE(platform::desktop().ShowOpen(nullptr, dialog));
    EXPECT_EQ(title, QString::fromUtf8("Choose €"));
    EXPECT_EQ(filters, QStringList({"Htm File (*.htm)", "Html File (*.html)", "All Files (*)"}));
    EXPECT_EQ(startFilter, "Html File (*.html)");
    EXPECT_EQ(startFolder, folder.path() + "/sub");
    EXPECT_EQ(dialog.FileName, platform::ToPath(chosen));
    EXPECT_EQ(dialog.FilterIndex, 2);

    // Cancelled: the dialog keeps what it held, and the next use starts at that file's folder.
    dialog.InitDir.clear();
    whenModal([&](QWidget* modal) {
        startFolder = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
        qobject_cast<QDialog*>(modal)->reject();
    });
    EXPECT_FALSE(platform::desktop().ShowOpen(nullptr, dialog));
    // With InitDir cleared, the start folder comes from the FileName kept from the last choice.
    EXPECT_EQ(startFolder, folder.path() + "/sub");
    EXPECT_EQ(dialog.FileName, platform::ToPath(chosen));
}

TEST_F(QtDesktop, SaveDialogAsksNoOverwriteQuestionOfItsOwn) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.path() + "/book.pgw";
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    file.close();

    platform::CommonDialog dialog;
    dialog.Filter = "Pagewright Pro Project (*.pgw)|*.pgw";
    dialog.FileName = platform::ToPath(existing);
    bool overwriteOption = true;
    whenModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        // The chooser's own overwrite question must be switched off, so accepting an existing file
        // asks nothing.
        overwriteOption = !chooser->testOption(QFileDialog::DontConfirmOverwrite);
        static_cast<QDialog*>(chooser)->accept(); // the preselected existing file
    });
    ASSERT_TRUE(platform::desktop().ShowSave(nullptr, dialog));
    EXPECT_FALSE(overwriteOption);
    EXPECT_EQ(dialog.FileName, platform::ToPath(existing));
    // No modal widget may remain after ShowSave returns.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QtDesktop, BrowseFolderGivesThePathWithoutTrailingSlash) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    whenModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        chooser->setDirectory(folder.path());
        chooser->selectFile(folder.path());
        static_cast<QDialog*>(chooser)->accept();
    });
    EXPECT_EQ(platform::desktop().BrowseFolder(nullptr, "Choose the folder"),
              platform::ToPath(folder.path()));
    // A rejected folder chooser makes BrowseFolder return an empty path.
    whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(platform::desktop().BrowseFolder(nullptr, "Choose the folder"), "");
}

// Qt shows these names with replacement characters; the choice must still give their own bytes.
TEST_F(QtDesktop, ChoosersKeepNamesThatAreNotUtf8) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // encodeName gives the path as file-system bytes, so names built from it can carry bytes that
    // are not UTF-8.
    const std::string base = QFile::encodeName(folder.path()).toStdString();
    const std::string latinFolder = base + "/caf\xE9";
    const std::string twinFolder = base + "/caf\xE8"; // shows the same as the first
    const std::string latinFile = base + "/na\xEFve.pgw";
    ASSERT_EQ(::mkdir(latinFolder.c_str(), 0700), 0);
    ASSERT_TRUE(std::ofstream(latinFile).good());

    auto choose = [&](const std::string& chosen, bool isFolder) {
        whenModal([&](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(chooser, nullptr);
            chooser->setDirectory(folder.path());
            chooser->selectFile(QFile::decodeName(QByteArray::fromStdString(chosen)));
            // invokeMethod calls the accept slot by name.
            QMetaObject::invokeMethod(chooser, "accept");
        });
        if (isFolder)
            return platform::desktop().BrowseFolder(nullptr, "Choose the folder");
        platform::CommonDialog dialog;
        dialog.Filter = "Pagewright Pro Project (*.pgw)|*.pgw";
        EXPECT_TRUE(platform::desktop().ShowOpen(nullptr, dialog));
        return dialog.FileName;
    };
    EXPECT_EQ(choose(latinFolder, true), latinFolder);
    EXPECT_EQ(choose(latinFile, false), latinFile);
    // Two names that show alike: the dialog cannot tell them apart, and either is a folder the
    // user saw, never a name that does not exist.
    ASSERT_EQ(::mkdir(twinFolder.c_str(), 0700), 0);
    const std::string twin = choose(twinFolder, true);
    EXPECT_TRUE(twin == latinFolder || twin == twinFolder) << twin;
    std::filesystem::remove_all(base); // QTemporaryDir cannot spell these names
}

TEST_F(QtDesktop, StartProgramPassesArgumentsWithoutAShell) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string base = QFile::encodeName(folder.path()).toStdString();
    // A copy of touch in a folder whose name is not UTF-8: the program's path keeps its bytes too.
    const std::string latinFolder = base + "/b\xEEn";
    ASSERT_EQ(::mkdir(latinFolder.c_str(), 0700), 0);
    // The copy gets a plain name first and is then moved with ::rename, so the target path keeps
    // its raw bytes.
    ASSERT_TRUE(QFile::copy("/usr/bin/touch", QFile::decodeName(QByteArray::fromStdString(base)) + "/t"));
    ASSERT_EQ(::rename((base + "/t").c_str(), (latinFolder + "/touch").c_str()), 0);
    // touch receives one argument: a shell would have made "one" and run "two".
    const struct {
        std::string program, marker;
    } cases[] = {{"/usr/bin/touch", base + "/one two;three \xC3\xA9"},
                 {latinFolder + "/touch", base + "/caf\xE9 \x80"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::desktop().StartProgram(c.program, {c.marker}, platform::WindowStyle::Normal))
            << c.program;
        QElapsedTimer waited;
        waited.start();
        // The started program runs on its own, so the test polls for the marker file for up to 30
        // s.
        while (::access(c.marker.c_str(), F_OK) != 0 && waited.elapsed() < 30000)
            QThread::msleep(10);
        EXPECT_EQ(::access(c.marker.c_str(), F_OK), 0)
            << "waited 30 s for the started program to make " << c.marker;
    }
    // No file named "one" exists, so the marker name was not split at its space.
    EXPECT_FALSE(QFile::exists(folder.path() + "/one"));
    // A program path that does not exist makes StartProgram return false.
    EXPECT_FALSE(platform::desktop().StartProgram(base + "/missing", {}, platform::WindowStyle::Normal));
    std::filesystem::remove_all(base);
}

// The builder ignores the file size limit's signal; a program it starts gets the usual one.
TEST_F(QtDesktop, StartedProgramDoesNotInheritAnIgnoredSignal) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string report = QFile::encodeName(folder.path()).toStdString() + "/status";
    // The signal is ignored only around the StartProgram call, and the previous handler is put
    // back right after.
    const auto before = std::signal(SIGXFSZ, SIG_IGN);
    const bool started = platform::desktop().StartProgram(
        "/bin/sh", {"-c", "grep SigIgn /proc/self/status > \"$0.part\" && mv \"$0.part\" \"$0\"", report},
        platform::WindowStyle::Normal);
    std::signal(SIGXFSZ, before);
    ASSERT_TRUE(started);
    QElapsedTimer waited;
    waited.start();
    while (::access(report.c_str(), F_OK) != 0 && waited.elapsed() < 30000)
        QThread::msleep(10);
    QFile status(QFile::decodeName(QByteArray::fromStdString(report)));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly)) << "waited 30 s for the started program's report";
    // "SigIgn:\t<hex mask>", bit n-1 for signal n.
    const QByteArray mask = status.readAll().split('\t').value(1).trimmed();
    bool ok = false;
    const qulonglong ignored = mask.toULongLong(&ok, 16);
    ASSERT_TRUE(ok) << mask.toStdString();
    // The SIGXFSZ bit must be clear, meaning the started program does not ignore that signal.
    EXPECT_EQ(ignored & (1ULL << (SIGXFSZ - 1)), 0U) << "SigIgn " << mask.toStdString();
}

} // namespace
