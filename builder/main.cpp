// The builder program: its main window is the program.
#include "ansi_text.h"
#include "frmmain.h"

#include <QApplication>
#include <QScreen>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wrightdesk"));
    QApplication::setApplicationVersion(QStringLiteral(WD_BUILDER_VERSION));

    // The whole text after the program's name; a project's path, so it keeps the file system's bytes.
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const std::string commandLine = platform::ToPath(arguments.join(QLatin1Char(' ')));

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
