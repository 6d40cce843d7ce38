// The smallest Qt WebEngine program that shows one page: the baseline of the viewer's start and memory.
#include "load_probe.h"

#include <QApplication>
#include <QDir>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <address or file>\n", argv[0]);
        return 2;
    }
    QWebEngineView view;
    QObject::connect(&view, &QWebEngineView::loadFinished, [](bool ok) { browser::NoteLoadFinished(ok); });
    view.load(
        QUrl::fromUserInput(QString::fromLocal8Bit(argv[1]), QDir::currentPath(), QUrl::AssumeLocalFile));
    view.showMaximized();
    return app.exec();
}
