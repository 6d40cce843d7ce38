// One main for every template; the compile definitions choose the window layout.
#include "web_view.h"

#include <QApplication>

#if defined(WD_LAYOUT_STRIP)
#include "layouts/strip_window.h"
#elif defined(WD_LAYOUT_MENU)
#include "layouts/menu_window.h"
#elif defined(WD_LAYOUT_FULLSCREEN)
#include "layouts/fullscreen_window.h"
#endif

#define WD_STRINGIFY2(x) #x
#define WD_STRINGIFY(x) WD_STRINGIFY2(x)

int main(int argc, char** argv) {
    // Later registration of the "res" scheme would be ignored.
    WebView::RegisterScheme();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(
        WD_STRINGIFY(WD_TEMPLATE_VERSION_MAJOR) "." WD_STRINGIFY(WD_TEMPLATE_VERSION_MINOR) ".0"));
    // The program ends through the window's unload, never because a window closed.
    app.setQuitOnLastWindowClosed(false);

#if defined(WD_LAYOUT_STRIP)
    StripWindow frmmain(StripSettingsFor(QStringLiteral(WD_STRIP_TEMPLATE)));
#elif defined(WD_LAYOUT_MENU)
    MenuWindow frmmain;
#elif defined(WD_LAYOUT_FULLSCREEN)
    FullScreenWindow frmmain;
#else
#error "no window layout chosen"
#endif
    frmmain.Start();
    return app.exec();
}
