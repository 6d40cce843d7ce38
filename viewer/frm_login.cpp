#include "frm_login.h"

#include "desktop.h"
#include "form_font.h"
#include "keystroke.h"
#include "md5.h"
#include "pictures.h"
#include "program_end.h"
#include "qt_text.h"
#include "text_codec.h"
#include "twips.h"
#include "window_centring.h"
#include "x11_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <exception>

namespace {

// Nibble-swapped so the texts do not stand in the program file as they read.
constexpr unsigned char kWrongText[] = {
    0x45, 0x86, 0x56, 0x02, 0x07, 0x16, 0x37, 0x37, 0x77, 0xF6, 0x27, 0x46, 0x02, 0x97, 0xF6,
    0x57, 0x02, 0x56, 0xE6, 0x47, 0x56, 0x27, 0x56, 0x46, 0x02, 0x96, 0x37, 0x02, 0xE6, 0xF6,
    0x47, 0x02, 0x36, 0xF6, 0x27, 0x27, 0x56, 0x36, 0x47, 0xE2, 0x02, 0x05, 0xC6, 0x56, 0x16,
    0x37, 0x56, 0x02, 0x47, 0x27, 0x97, 0x02, 0x16, 0x76, 0x16, 0x96, 0xE6, 0xE2};
constexpr unsigned char kWrongTitle[] = {0x75, 0x27, 0xF6, 0xE6, 0x76, 0x02, 0x05,
                                         0x16, 0x37, 0x37, 0x77, 0xF6, 0x27, 0x46};

template <std::size_t N> std::string Bytes(const unsigned char (&bytes)[N]) {
    return std::string(reinterpret_cast<const char*>(bytes), N);
}

// A label whose access key moves the focus to its buddy without pressing it, also when the buddy is
// a button.
class FocusingLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Shortcut && buddy()) {
            buddy()->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        return QLabel::event(event);
    }
};

// A push button that Enter presses while it has the focus, as Space does, though no button of the
// prompt is its default.
class PushButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            if (!event->isAutoRepeat())
                click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// Every typed character shows as "*".
class StarPasswordStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

std::string frmLogin::WrongPasswordText() {
    return Bytes(kWrongText);
}
std::string frmLogin::WrongPasswordTitle() {
    return Bytes(kWrongTitle);
}

frmLogin::frmLogin(QWidget* owner, std::function<void()> unloadMainWindow)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      unloadMainWindow_(std::move(unloadMainWindow)), centring_(new platform::FrameCentring(this, nullptr)) {
    using viewer::TwipRect;
    setObjectName("frmLogin");
    setWindowTitle("Password Required");
    setFont(platform::FormFont());
    setWindowIcon(QIcon(viewer::Picture(":/viewer/padlock.svg")));
    setFixedSize(viewer::Px(3735), viewer::Px(1200));

    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName("txtPassword");
    auto* style = new StarPasswordStyle;
    style->setParent(this);
    txtPassword->setStyle(style);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setGeometry(TwipRect(1185, 120, 2325, 345));

    lblLabels1 = new FocusingLabel("&Password:", this);
    lblLabels1->setObjectName("lblLabels1");
    lblLabels1->setGeometry(TwipRect(120, 240, 1080, 270));

    cmdOk = new PushButton("Ok", this);
    cmdOk->setObjectName("cmdOk");
    cmdOk->setGeometry(TwipRect(480, 720, 1335, 375));

    cmdCancel = new PushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setGeometry(TwipRect(2160, 720, 1335, 375));

    // The label's access key goes to the next control in the tab order, which is Ok.
    lblLabels1->setBuddy(cmdOk);
    for (QPushButton* button : {cmdOk, cmdCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(txtPassword, cmdOk);
    setTabOrder(cmdOk, cmdCancel);
    txtPassword->setFocus();

    connect(cmdOk, &QPushButton::clicked, this, &frmLogin::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
}

void frmLogin::cmdOk_Click() {
    bool right = false;
    try {
        md5 digestObject;
        right = digestObject.DigestStrToHexStr(platform::ToText(txtPassword->text())) == Tag;
    } catch (const std::exception&) {
    }
    if (right) {
        LoginSucceeded = true;
        accept();
        return;
    }
    platform::desktop().MsgBox(this, SwapNibbles(WrongPasswordText()), platform::MsgButtons::Ok,
                               platform::MsgIcon::Critical, SwapNibbles(WrongPasswordTitle()));
    // The prompt may not be the active window yet when the box has closed (the window manager gives
    // it back later), so the keys go to the password box itself rather than to the focus of the moment.
    activateWindow();
    txtPassword->setFocus(Qt::OtherFocusReason);
    browser::SendKeystrokeTo(txtPassword, Qt::Key_Home);
    browser::SendKeystrokeTo(txtPassword, Qt::Key_End, Qt::ShiftModifier);
}

void frmLogin::cmdCancel_Click() {
    if (unloadMainWindow_)
        unloadMainWindow_();
    QDialog::done(QDialog::Rejected);
    viewer::EndProgram();
}

void frmLogin::Form_Unload() {
    if (!LoginSucceeded)
        viewer::EndProgram();
}

void frmLogin::reject() {}

void frmLogin::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void frmLogin::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QDialog::done(QDialog::Rejected);
    event->accept();
}

void frmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen, as the owner is not shown yet.
    centring_->Place();
    platform::KeepOutOfTaskBar(this);
}
