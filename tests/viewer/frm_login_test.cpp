// The password prompt: its layout, the right and wrong passwords, and every way out.
#include "frm_login.h"
#include "keep_shot.h"
#include "md5.h"
#include "scripted_desktop.h"
#include "viewer_test_main.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Types each character as a key press carrying that text (QTest::keyClicks knows Latin-1 keys only).
void Type(QWidget* box, const QString& text) {
    // Sends one key click per QChar, with Key_unknown and the character as event text, so the line
    // edit inserts characters that keyClicks cannot produce.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Each test gets a fresh prompt whose Tag holds the MD5 hex digest of "tulip", shown and active.
// The unload callback counts into mainUnloads, and program ends are counted from the value taken
// at set-up.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the prompt exists, so Ends() counts only ends caused during the test.
        endsBefore = viewertest::ProgramEnds();
        login = std::make_unique<frmLogin>(nullptr, [this] { ++mainUnloads; });
        login->Tag = md5().DigestStrToHexStr("tulip");
        login->show();
        login->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(login.get()));
    }
    int Ends() const { return viewertest::ProgramEnds() - endsBefore; }
    // Sets the text directly and clicks Ok with the mouse, the way a reader answers.
    void Try(const QString& password) {
        login->txtPassword->setText(password);
        QTest::mouseClick(login->cmdOk, Qt::LeftButton);
    }

    // Declared before login, so it is built before the prompt and destroyed after it. Message
    // boxes the prompt raises are recorded in msgBoxes instead of being shown.
    testsupport::ScriptedDesktop desktop;
    std::unique_ptr<frmLogin> login;
    int endsBefore = 0;
    int mainUnloads = 0;
};

TEST_F(LoginTest, LayoutAsDesigned) {
    EXPECT_EQ(login->windowTitle(), "Password Required");
    EXPECT_EQ(login->size(), QSize(249, 80));
    EXPECT_EQ(login->txtPassword->geometry(), QRect(79, 8, 155, 23));
    EXPECT_EQ(login->lblLabels1->geometry(), QRect(8, 16, 72, 18));
    EXPECT_EQ(login->cmdOk->geometry(), QRect(32, 48, 89, 25));
    EXPECT_EQ(login->cmdCancel->geometry(), QRect(144, 48, 89, 25));
    EXPECT_EQ(login->cmdOk->text(), "Ok");
    EXPECT_EQ(login->cmdCancel->text(), "Cancel");
    EXPECT_EQ(login->lblLabels1->text(), "&Password:");
    EXPECT_EQ(login->txtPassword->echoMode(), QLineEdit::Password);
    // The echo character comes from the style hint, so this checks the asterisk the style actually
    // draws.
    EXPECT_EQ(login->txtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                     login->txtPassword),
              '*');
    EXPECT_FALSE(login->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(login->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(login->windowIcon().isNull());
    EXPECT_EQ(QApplication::focusWidget(), login->txtPassword);
    EXPECT_TRUE(login->txtPassword->text().isEmpty());
    EXPECT_FALSE(login->LoginSucceeded);
    login->txtPassword->setText("secret");
    viewertest::KeepShot(*login, "password-prompt");
}

TEST_F(LoginTest, TabOrderAndAccessKey) {
    QTest::keyClick(login->txtPassword, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), login->cmdOk);
    QTest::keyClick(login->cmdOk, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), login->cmdCancel);
    // The label's access key moves the focus to Ok, not to the password box, and presses nothing,
    // also with the right password typed; Space then presses Ok.
    login->txtPassword->setFocus();
    login->txtPassword->setText("tulip");
    // Alt+P is sent to the window to trigger the "&Password:" label's access key.
    QTest::keyClick(login.get(), Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), login->cmdOk);
    EXPECT_FALSE(login->cmdOk->isDown());
    // Lets any queued reaction to the access key run before checking that nothing was pressed or
    // shown.
    QCoreApplication::processEvents();
    EXPECT_FALSE(login->LoginSucceeded);
    EXPECT_TRUE(login->isVisible());
    EXPECT_TRUE(desktop.msgBoxes.empty());
    QTest::keyClick(login->cmdOk, Qt::Key_Space);
    EXPECT_TRUE(login->LoginSucceeded);
}

TEST_F(LoginTest, RightPasswordClosesThePromptOnly) {
    Try("tulip");
    EXPECT_TRUE(login->LoginSucceeded);
    EXPECT_FALSE(login->isVisible());
    EXPECT_EQ(login->result(), QDialog::Accepted);
    EXPECT_TRUE(desktop.msgBoxes.empty());
    EXPECT_EQ(Ends(), 0);
}

TEST_F(LoginTest, WrongPasswordsAreRefusedAndSelectedForRetyping) {
    // Wrong in letter case, empty, with a trailing space, and a prefix. Each must leave the whole
    // typed text selected with focus back in the box.
    for (const QString wrong : {"Tulip", "TULIP", "", "tulip ", "tuli"}) {
        Try(wrong);
        QCoreApplication::processEvents(); // the queued Home and Shift+End
        EXPECT_FALSE(login->LoginSucceeded) << wrong.toStdString();
        EXPECT_TRUE(login->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), login->txtPassword);
        EXPECT_EQ(login->txtPassword->selectedText(), wrong);
    }
    // One message box per refused try, five in all; the first stands for the rest.
    ASSERT_EQ(desktop.msgBoxes.size(), 5u);
    EXPECT_EQ(desktop.msgBoxes[0].icon, platform::MsgIcon::Critical);
    EXPECT_EQ(desktop.msgBoxes[0].buttons, platform::MsgButtons::Ok);
    EXPECT_EQ(desktop.msgBoxes[0].title, "Wrong Password");
    EXPECT_EQ(desktop.msgBoxes[0].text, "The password you entered is not correct. Please try again.");
    // The program stores both texts scrambled.
    EXPECT_EQ(frmLogin::WrongPasswordTitle().find("Password"), std::string::npos);
    EXPECT_EQ(frmLogin::WrongPasswordText().find("password"), std::string::npos);

    // Typing replaces the selected text; the prompt still works after many tries.
    QTest::keyClicks(login->txtPassword, "tulip");
    // The selection left by the last refusal is replaced by the typed text, so the box holds
    // exactly "tulip".
    EXPECT_EQ(login->txtPassword->text(), "tulip");
    // Ten more refusals must not stop the right password from working, and none of them ends the
    // program.
    for (int i = 0; i < 10; ++i)
        Try("rose");
    Try("tulip");
    EXPECT_TRUE(login->LoginSucceeded);
    EXPECT_EQ(Ends(), 0);
}

TEST_F(LoginTest, PasswordOutsideAsciiIsCheckedByItsUtf8Bytes) {
    // The builder stores the digest of the password's UTF-8 bytes.
    login->Tag = md5().DigestStrToHexStr("\xD1\x81\xD0\xB5\xD0\xBA\xD1\x80\xD0\xB5\xD1\x82"); // секрет
    // Same length in another script, and what a lossy code page made of it.
    for (const char* wrong : {"\u0436\u0436\u0436\u0436\u0436\u0436", "??????"}) {
        // Cleared each time because Type inserts at the cursor and would add to the earlier text.
        login->txtPassword->clear();
        Type(login->txtPassword, QString::fromUtf8(wrong));
        QTest::mouseClick(login->cmdOk, Qt::LeftButton);
        EXPECT_FALSE(login->LoginSucceeded) << wrong;
        EXPECT_TRUE(login->isVisible());
    }
    login->txtPassword->clear();
    Type(login->txtPassword, QString::fromUtf8("\u0441\u0435\u043a\u0440\u0435\u0442"));
    QTest::mouseClick(login->cmdOk, Qt::LeftButton);
    EXPECT_TRUE(login->LoginSucceeded);
}

// A digest of the empty string accepts an empty password. A prompt built without setting Tag
// refuses the same empty input.
TEST_F(LoginTest, EmptyPasswordOpensOnlyAnEmptyPassword) {
    login->Tag = md5().DigestStrToHexStr("");
    Try("");
    EXPECT_TRUE(login->LoginSucceeded);

    frmLogin noDigest(nullptr);
    noDigest.show();
    noDigest.txtPassword->setText("");
    QTest::mouseClick(noDigest.cmdOk, Qt::LeftButton);
    EXPECT_FALSE(noDigest.LoginSucceeded);
}

// Return, Enter and Escape in the password box, and Escape on Ok, leave the prompt open and
// unanswered. Neither button is a default button, so Enter in the line edit has nothing to press.
TEST_F(LoginTest, EnterInThePasswordBoxAndEscPressNoButton) {
    login->txtPassword->setText("tulip");
    QTest::keyClick(login->txtPassword, Qt::Key_Return);
    QTest::keyClick(login->txtPassword, Qt::Key_Enter);
    QTest::keyClick(login->txtPassword, Qt::Key_Escape);
    login->cmdOk->setFocus();
    QTest::keyClick(login->cmdOk, Qt::Key_Escape);
    EXPECT_TRUE(login->isVisible());
    EXPECT_FALSE(login->LoginSucceeded);
    EXPECT_TRUE(desktop.msgBoxes.empty());
    EXPECT_EQ(Ends(), 0);
    EXPECT_FALSE(login->cmdOk->isDefault());
    EXPECT_FALSE(login->cmdCancel->isDefault());
}

// A focused button takes Enter, as it takes Space.
TEST_F(LoginTest, EnterPressesTheFocusedButton) {
    login->txtPassword->setText("rose");
    login->cmdOk->setFocus();
    ASSERT_TRUE(login->cmdOk->hasFocus());
    QTest::keyClick(login->cmdOk, Qt::Key_Return);
    EXPECT_EQ(desktop.msgBoxes.size(), 1u) << "Ok with a wrong password";
    EXPECT_FALSE(login->LoginSucceeded);

    login->txtPassword->setText("tulip");
    login->cmdOk->setFocus();
    ASSERT_TRUE(login->cmdOk->hasFocus());
    // Keypad Enter carries KeypadModifier, so both Enter keys are covered.
    QTest::keyClick(login->cmdOk, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(login->LoginSucceeded);
    EXPECT_FALSE(login->isVisible());

    // The right password hid the prompt, so it is shown and activated again before Cancel is tried
    // with Return.
    login->show();
    login->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(login.get()));
    login->cmdCancel->setFocus();
    ASSERT_TRUE(login->cmdCancel->hasFocus());
    QTest::keyClick(login->cmdCancel, Qt::Key_Return);
    EXPECT_EQ(mainUnloads, 1);
    EXPECT_GE(Ends(), 1);
}

// Cancel calls the unload callback once and ends the program. The end is seen only through the
// counter, so the test goes on to check the prompt.
TEST_F(LoginTest, CancelUnloadsTheMainWindowAndEndsTheProgram) {
    QTest::mouseClick(login->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(mainUnloads, 1);
    EXPECT_GE(Ends(), 1);
    EXPECT_FALSE(login->isVisible());
    EXPECT_FALSE(login->LoginSucceeded);
}

// Closing the window ends the program exactly once and counts as no login.
TEST_F(LoginTest, CloseBoxEndsTheProgram) {
    login->close();
    EXPECT_EQ(Ends(), 1);
    EXPECT_FALSE(login->isVisible());
    EXPECT_FALSE(login->LoginSucceeded);
}

// The answer is queued with a zero timer so it runs inside exec()'s own event loop. exec() must
// then return Accepted.
TEST_F(LoginTest, ModalPromptReturnsAfterTheRightPassword) {
    login->hide();
    QTimer::singleShot(0, login.get(), [this] {
        login->txtPassword->setText("tulip");
        login->cmdOk->click();
    });
    EXPECT_EQ(login->exec(), QDialog::Accepted);
    EXPECT_TRUE(login->LoginSucceeded);
}

} // namespace
