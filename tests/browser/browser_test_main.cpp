// The browser tests need the "res" scheme registered before the application object exists.
#include "web_view.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    WebView::RegisterScheme();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // The web engine's teardown can stall at exit after a media test; every check has run by now.
    std::fflush(nullptr);
    std::_Exit(status);
}
