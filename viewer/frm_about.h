#pragma once
// The information box: the e-book's title, id, date, author, comment and builder version, read from
// the settings package of the e-book's own file each time the box loads.
#include "about_fields.h"

#include <QDialog>
#include <functional>
#include <string>

class QGroupBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace platform {
class FrameCentring;
}

class frmAbout final : public QDialog {
    Q_OBJECT
public:
    // Tall: the taller box with the web-site button, which sends `navigate` the maker's address.
    enum class Variant { Standard, Tall };

    // Loading the box reads `ownFile` (the e-book's own program file) at once.
    frmAbout(QWidget* owner, Variant variant, std::string ownFile,
             std::function<void(const std::string&)> navigate = {});

    QWidget* Frame1_0;
    QFrame* Shape1;
    QGroupBox* Frame1_1;
    QGroupBox* Frame1_2;
    QLabel* Label1[6];
    QLabel* lbDate;
    QLabel* Image1;
    QLineEdit* info[6] = {}; // info[3] is the multi-line comment box below
    QPlainTextEdit* info3;
    QLineEdit* txtDate;
    QPushButton* Command1 = nullptr;

    // Texts as UTF-8 bytes.
    std::string InfoText(int index) const;
    std::string DateText() const;
    void SetDateText(const std::string& text);

    void Command1_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void Form_Click();

    std::string ownFile_;
    std::function<void(const std::string&)> navigate_;
    bool pressedOnSurface_ = false;
    platform::FrameCentring* centring_; // owned by the box
};
