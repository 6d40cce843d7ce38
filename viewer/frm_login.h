#pragma once
// The password prompt of a protected e-book. The right password closes it; every other way out ends
// the program.
#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
namespace platform {
class FrameCentring;
}

class frmLogin final : public QDialog {
    Q_OBJECT
public:
    // `unloadMainWindow` runs the main window's unload (Cancel unloads it first).
    explicit frmLogin(QWidget* owner, std::function<void()> unloadMainWindow = {});

    std::string Tag; // the stored digest of the right password
    bool LoginSucceeded = false;

    QLineEdit* txtPassword;
    QLabel* lblLabels1;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    void cmdOk_Click();
    void cmdCancel_Click();

    // The box's texts as the program stores them (scrambled).
    static std::string WrongPasswordText();
    static std::string WrongPasswordTitle();

public Q_SLOTS:
    void reject() override; // Esc presses no button and does not close the prompt

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Unload();

    std::function<void()> unloadMainWindow_;
    platform::FrameCentring* centring_; // owned by the prompt
};
