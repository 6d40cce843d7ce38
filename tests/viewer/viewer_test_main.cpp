// The viewer's window tests: the "res" scheme registered before the application object, the
// templates' version, and an end of the program that only counts, so no test ends the run.
#include "viewer_test_main.h"
#include "program_end.h"
#include "web_view.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace viewertest {

int& ProgramEnds() {
    static int ends = 0;
    return ends;
}

} // namespace viewertest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS(); // listing needs no display
    WebView::RegisterScheme();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion("2.4.0");
    viewer::SetEndProgramHook([] { ++viewertest::ProgramEnds(); });
    return RUN_ALL_TESTS();
}
