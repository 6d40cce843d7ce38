// Writes a picture of every tab of the main window and of every wizard step, for looking at.
// Usage: wd_builder_screens <folder>
#include "controls.h"
#include "frmmain.h"
#include "wizard.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>

// Takes the output folder as its only argument and saves one PNG per main-window tab and one per
// wizard step.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("2.5.0"));
    // The argument count is checked after QApplication is built, because QApplication removes the
    // Qt options it recognises from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    frmmain window;
    window.Form_Load("");
    window.show();
    window.ui.Bar2->show();
    // Bar2 gets a third of Bar1's width; for example, 600 pixels gives 200.
    window.setBar2Width(window.bar1Width() / 3);
    for (int tab = 0; tab < window.ui.SSTab1->count(); ++tab) {
        window.ui.SSTab1->setCurrentIndex(tab);
        // Pending layout and paint events run before grab, so each picture shows the newly chosen
        // tab.
        QApplication::processEvents();
        window.grab().save(folder.filePath(QStringLiteral("tab%1.png").arg(tab)));
    }
    wizard steps(window);
    steps.show();
    QPushButton* next[] = {steps.ui.cmdNext1, steps.ui.cmdNext2, steps.ui.cmdNext3};
    // There are four steps but only three Next buttons, so the loop takes no click after step 4,
    // and step - 1 picks the button that leaves the step just captured.
    for (int step = 1; step <= 4; ++step) {
        QApplication::processEvents();
        steps.grab().save(folder.filePath(QStringLiteral("wizard%1.png").arg(step)));
        if (step < 4)
            next[step - 1]->click();
    }
    return 0;
}
