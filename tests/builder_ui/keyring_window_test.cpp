// The builder's window with the desktop's real keyring (private_keyring.sh): saving and opening a
// project whose password the keyring keeps, with the keyring locked, its prompt answered, refused
// or left open, and its key gone.
#include "bag_package.h"
#include "controls.h"
#include "keyring_control.h"
#include "project_password.h"
#include "ui_fixture.h"
#include "wait_for.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

using namespace std::chrono_literals;

// The three texts are compared exactly with what the window shows, including the CRLF line breaks.
const std::string kSavedWithout = "The password could not be protected on this computer, so the project was "
                                  "saved without it.\r\nType the password again after opening the project.";
const std::string kNotRecovered =
    "The password of this project could not be recovered on this computer: the keyring was not unlocked, "
    "or it no longer holds the key the password was sealed with.\r\n"
    "Type the password again in the password box before you build the ebook.";
const std::string kBuildRefused = "This ebook is password protected, but the project's password was not "
                                  "recovered.\r\nType the password in the password box, then build again.";

// Counts the paint events a widget gets.
class Paints : public QObject {
public:
    // The filter stays installed for this object's lifetime, so a Paints object must not outlive
    // its widget's use in a test.
    explicit Paints(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    // Returning false passes every event on to the widget, so counting never changes what is
    // drawn.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// What the window did while the keyring's unlock prompt was open, seen from its own event loop: a
// window held up by a keyring call runs none of this until the call returns.
struct WhilePrompting {
    // Set on the first timer tick that finds the keyring's unlock prompt showing.
    bool promptSeen = false;
    bool repainted = false; // asked to repaint during the prompt, it did
    // Set once the answer function reports success; it stays false when no answer is given.
    bool answered = false;
};

class KeyringWindowTest : public uitest::WindowTest {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp before WindowTest::SetUp runs, so no window is built
        // outside the private keyring.
        if (!testsupport::PrivateKeyring())
            GTEST_SKIP() << "runs under tests/support/private_keyring.sh";
        WindowTest::SetUp();
        // Bounds how long saving or opening waits on the keyring. One test lowers it to 3s to
        // reach the path where the save gives up.
        ProjectPassword::SetPatience(30s);
    }
    void TearDown() override {
        // TearDown runs even for a skipped test, so the daemon is checked only when the keyring is
        // in use.
        if (testsupport::PrivateKeyring()) {
            EXPECT_TRUE(testsupport::KeyringAlive()) << "the keyring daemon died";
        }
        WindowTest::TearDown();
    }

    std::string Project(const std::string& name) const {
        // Projects live in the fixture's temp folder, which keeps each test's files apart.
        return temp.filePath(QString::fromStdString(name)).toStdString();
    }

    void TypePassword(const QString& password) {
        // click() rather than setChecked, so the box changes as a user's click would. It is
        // skipped when already checked because a second click would uncheck it.
        if (!window->ui.passprotect->isChecked())
            window->ui.passprotect->click();
        // Clearing first makes keyClicks replace any earlier password instead of appending to it.
        window->ui.password->clear();
        QTest::keyClicks(window->ui.password, password);
    }

    void Save(const std::string& path) {
        // The fake desktop's file dialog answer is queued before the trigger, because the save
        // dialog is asked for during the trigger.
        desktop.fileAnswers.push_back(path);
        window->ui.mnSave->trigger();
    }

    // Runs `command` while, from the window's event loop, the prompt is looked for, a repaint asked
    // for and seen, and then `answer` run (unless it is empty).
    WhilePrompting RunWithPrompt(const std::function<void()>& command, const std::function<bool()>& answer) {
        // The timer only fires while the window's event loop runs. If command() blocked the thread
        // for the whole keyring call, none of the flags below would ever be set.
        WhilePrompting seen;
        Paints paints(window.get());
        int paintsAtPrompt = 0;
        QTimer look;
        look.setInterval(50);
        // Each tick moves at most one stage forward: find the prompt, then see a paint after
        // asking for one, then call answer until it succeeds.
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!seen.promptSeen) {
                if (!testsupport::UnlockPromptShowing())
                    return;
                seen.promptSeen = true;
                // Taking a snapshot here means only paints that come after the prompt appeared
                // count as a repaint.
                paintsAtPrompt = paints.count;
                window->update();
                return;
            }
            if (!seen.repainted) {
                seen.repainted = paints.count > paintsAtPrompt;
                return;
            }
            // An answer that returns false is retried on the next tick. An empty function leaves
            // the prompt open.
            if (answer && !seen.answered)
                seen.answered = answer();
        });
        look.start();
        // paints and look are locals that the lambda captures by reference; they stay alive until
        // this function returns, after command() is done.
        command();
        return seen;
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& box : desktop.msgBoxes)
            texts.push_back(box.text);
        return texts;
    }

    static std::string Sealed(const std::string& path) {
        // A package that will not open and one with no sealed entry both give an empty string.
        SettingsBag bag;
        if (!BagPackage::Open(path, bag) || !bag.Contains(ProjectPassword::kSealedKey))
            return {};
        return bag.ReadProperty(ProjectPassword::kSealedKey).asText();
    }

    // A project saved with a password while the keyring is unlocked.
    std::string SavedProject(const QString& password) {
        // The keyring is unlocked here, so the save must succeed and store a sealed password.
        // Clearing the boxes leaves the caller's own messages alone.
        TypePassword(password);
        const std::string path = Project("first.pgw");
        Save(path);
        EXPECT_EQ(Messages(), (std::vector<std::string>{"Project saved!"}));
        EXPECT_FALSE(Sealed(path).empty());
        desktop.msgBoxes.clear();
        return path;
    }
};

TEST_F(KeyringWindowTest, SavingWithALockedKeyringRepaintsUntilTheUserUnlocks) {
    // The test starts from a project saved while the keyring was unlocked, and then locks it.
    SavedProject(QStringLiteral("first"));
    ASSERT_TRUE(testsupport::LockKeyring());
    TypePassword(QStringLiteral("s3cret"));
    const std::string path = Project("locked.pgw");
    // Save runs inside RunWithPrompt so the locked keyring's prompt can be watched, checked for a
    // repaint and answered.
    const WhilePrompting seen = RunWithPrompt([&] { Save(path); }, testsupport::AnswerUnlockPrompt);
    EXPECT_TRUE(seen.promptSeen);
    EXPECT_TRUE(seen.repainted) << "the window did not repaint while the keyring asked for its password";
    EXPECT_TRUE(seen.answered);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Project saved!"}));

    // A second window loads the project. WaitFor allows the password to arrive after Form_Load
    // returns.
    frmmain opened;
    opened.Form_Load(path);
    EXPECT_TRUE(testsupport::WaitFor("the password", [&] { return opened.password() == "s3cret"; }));
}

TEST_F(KeyringWindowTest, SavingWithAnUnlockRefusedSavesTheRestAndSaysSo) {
    SavedProject(QStringLiteral("first"));
    ASSERT_TRUE(testsupport::LockKeyring());
    TypePassword(QStringLiteral("s3cret"));
    // The title shows that the rest of the project is saved even though the password is not.
    window->setTitle("Kept Title");
    const std::string path = Project("refused.pgw");
    const WhilePrompting seen = RunWithPrompt([&] { Save(path); }, testsupport::RefuseUnlockPrompt);
    EXPECT_TRUE(seen.repainted);
    EXPECT_EQ(Messages(), (std::vector<std::string>{kSavedWithout}));
    SettingsBag bag;
    ASSERT_TRUE(BagPackage::Open(path, bag));
    EXPECT_EQ(bag.ReadProperty("EBOOKTITLE").asText(), "Kept Title");
    EXPECT_FALSE(bag.Contains(ProjectPassword::kSealedKey));
    EXPECT_EQ(window->password(), "s3cret");
}

TEST_F(KeyringWindowTest, SavingWithAnUnansweredUnlockSavesAndLeavesThePromptOpen) {
    SavedProject(QStringLiteral("first"));
    ASSERT_TRUE(testsupport::LockKeyring());
    // With only 3s of patience and no answer given, the save gives up while the prompt is still
    // open.
    ProjectPassword::SetPatience(3s);
    TypePassword(QStringLiteral("s3cret"));
    const std::string path = Project("unanswered.pgw");
    const WhilePrompting seen = RunWithPrompt([&] { Save(path); }, {});
    EXPECT_TRUE(seen.repainted);
    EXPECT_EQ(Messages(), (std::vector<std::string>{kSavedWithout}));
    // The protection setting is written even though the password is not.
    EXPECT_TRUE(uitest::ReadFile(path).find("PASSPROTECT") != std::string::npos);
    EXPECT_TRUE(testsupport::UnlockPromptShowing()) << "the prompt was taken from the user";

    // Answered late, the keyring serves the next save.
    ASSERT_TRUE(testsupport::AnswerUnlockPrompt());
    desktop.msgBoxes.clear();
    // The same path already exists, so the save asks before overwriting; the queued Yes lets it go
    // on.
    desktop.msgAnswers.push_back(platform::MsgResult::Yes); // overwrite
    // Patience goes back to 30s so this save waits for the keyring, which is now unlocked.
    ProjectPassword::SetPatience(30s);
    Save(path);
    EXPECT_EQ(Messages().back(), "Project saved!");
    EXPECT_FALSE(Sealed(path).empty());
}

TEST_F(KeyringWindowTest, OpeningWithALockedKeyringShowsTheWindowAtOnce) {
    const std::string path = SavedProject(QStringLiteral("opened later"));
    ASSERT_TRUE(testsupport::LockKeyring());
    frmmain opened;
    // Form_Load must return while the prompt is still showing, with the password box empty until
    // the prompt is answered.
    opened.Form_Load(path);
    // Back from the start-up while the keyring still asks for its password.
    EXPECT_TRUE(testsupport::UnlockPromptShowing() ||
                testsupport::WaitFor("the unlock prompt", testsupport::UnlockPromptShowing));
    opened.show();
    EXPECT_EQ(opened.password(), "");
    ASSERT_TRUE(testsupport::AnswerUnlockPrompt());
    EXPECT_TRUE(testsupport::WaitFor("the password", [&] { return opened.password() == "opened later"; }));
    // Recovering the password late raises no message.
    EXPECT_TRUE(desktop.msgBoxes.empty());
}

TEST_F(KeyringWindowTest, APasswordNotRecoveredIsNeitherBuiltNorSavedAsAPlaceholder) {
    const std::string path = SavedProject(QStringLiteral("lost"));
    const std::string sealed = Sealed(path);
    // Exactly one keyring item is removed: the key that SavedProject's password was sealed with.
    ASSERT_EQ(testsupport::RemoveKeyItems(), 1);
    frmmain opened;
    opened.Form_Load(path);
    opened.show();
    // The message about a password that was not recovered may come after show(), so the test waits
    // up to 30s for it.
    ASSERT_TRUE(testsupport::WaitFor(
        "the message", [&] { return !desktop.msgBoxes.empty(); }, 30s));
    EXPECT_EQ(Messages(), (std::vector<std::string>{kNotRecovered}));
    EXPECT_EQ(opened.password(), "");
    // The box stays enabled so the user can type the password again.
    EXPECT_TRUE(opened.ui.password->isEnabled());

    desktop.msgBoxes.clear();
    opened.ui.cmdcompile->click();
    EXPECT_EQ(Messages(), (std::vector<std::string>{kBuildRefused}));
    // The refused build switches to tab 2, the page that holds the password box.
    EXPECT_EQ(opened.ui.SSTab1->currentIndex(), 2);

    const std::string again = Project("again.pgw");
    desktop.fileAnswers.push_back(again);
    opened.ui.mnSave->trigger();
    // Saving again must carry over the sealed value as it was. It must not drop it or seal the
    // empty box.
    EXPECT_EQ(Sealed(again), sealed) << "the save dropped or replaced the project's sealed password";

    // Typed again, the password is the e-book's: the build goes on to its other checks.
    QTest::keyClicks(opened.ui.password, QStringLiteral("typed"));
    desktop.msgBoxes.clear();
    opened.ui.cmdcompile->click();
    // The build's other checks may raise their own messages; only the refusal must be absent.
    for (const std::string& text : Messages())
        EXPECT_NE(text, kBuildRefused);
}

} // namespace
