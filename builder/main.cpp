// The builder program: its main window is the program.
#include "frmmain.h"

#include <QApplication>
#include <QScreen>
#include <csignal>
#include <string>

int main(int argc, char** argv) {
    // A write past the file size limit then fails with its reason instead of ending the builder and
    // the work in its window.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wrightdesk"));
    QApplication::setApplicationVersion(QStringLiteral(WD_BUILDER_VERSION));

    // The whole text after the program's name (Qt's own options taken out); a project's path, so it
    // is taken from the arguments' own bytes, which Qt's decoded list would not keep.
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    frmmain window;
    window.Form_Load(commandLine);
    window.adjustSize();
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    return QApplication::exec();
}
