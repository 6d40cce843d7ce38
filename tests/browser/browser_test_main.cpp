// The browser tests need the "res" scheme registered before the application object exists.
#include "web_view.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    WebView::RegisterScheme();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
