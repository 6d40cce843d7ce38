#pragma once
// The wizard: four steps that write the author's first choices straight into the main window.
// It is made anew each time it opens, so every box starts with its initial text.
#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class frmmain;

class wizard final : public QDialog {
    Q_OBJECT
public:
    explicit wizard(frmmain& main);

    struct Controls {
        QGroupBox* F1 = nullptr;
        QGroupBox* F2 = nullptr;
        QGroupBox* F3 = nullptr;
        QGroupBox* F4 = nullptr;
        QLabel* Label1[7] = {};
        QLineEdit* txtpath = nullptr;
        QPushButton* browse1 = nullptr;
        QPushButton* cmdNext1 = nullptr;
        QLabel* Label2 = nullptr;
        QLineEdit* title = nullptr;
        QLineEdit* ebookid = nullptr;
        QLineEdit* author = nullptr;
        QPlainTextEdit* comment = nullptr;
        QPushButton* cmdBack2 = nullptr;
        QPushButton* cmdNext2 = nullptr;
        QGroupBox* Frame3 = nullptr;
        QLabel* Label6 = nullptr;
        QLineEdit* txtoutfolder = nullptr;
        QPushButton* cmdoutput = nullptr;
        QLabel* Label7 = nullptr;
        QLineEdit* txtoutfile = nullptr;
        QPushButton* cmdBack3 = nullptr;
        QPushButton* cmdNext3 = nullptr;
        QPushButton* Command3 = nullptr;
        QPushButton* Command2 = nullptr;
    } ui;

    void hideall();
    int VisibleStep() const; // 1 to 4, 0 when no frame is visible

    void browse1_Click();
    void cmdNext1_Click();
    void cmdBack2_Click();
    void cmdNext2_Click();
    void cmdBack3_Click();
    void cmdoutput_Click();
    void cmdNext3_Click();
    void Command3_Click();
    void Command2_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    void Form_Load();
    void showStep(int step);

    frmmain& main_;
};
