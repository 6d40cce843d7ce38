#pragma once
// A small e-book for the window tests, and its windows started on it.
#include "layout_test_support.h"
#include "viewer_book.h"
#include "web_view.h"

#include <QWebEngineView>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace layouttest {

inline constexpr const char* kTitle = "Guide Title";

inline std::string Page(const std::string& title, const std::string& colour) {
    return "<html><head><title>" + title + "</title><style>body{background:" + colour +
           "}</style></head><body><a id=next href='second.htm'>next</a></body></html>";
}

// guide.exe in `folder`: a home page and a second page, with `bag` as its settings.
inline void WriteGuide(const viewertest::Folder& folder, const SettingsBag& bag) {
    viewertest::WriteBook(folder.File("guide.exe"), bag,
                          {browsertest::Content("index.htm", Page("Home", "#2060c0")),
                           browsertest::Content("second.htm", Page("Second", "#c06020"))});
}

inline QString PageTitle(const WebView* web) {
    return web->view()->title();
}

// The window on guide.exe, started and active, its home page loaded.
template <typename Window> std::unique_ptr<Window> Started(const viewertest::Folder& folder) {
    auto window = std::make_unique<Window>(folder.path(), "guide.exe");
    window->Start();
    window->activateWindow();
    EXPECT_TRUE(WaitUntil("the e-book window to be active", [&] { return window->isActiveWindow(); }));
    EXPECT_TRUE(WaitUntil("the home page to load", [&] { return PageTitle(window->WebView) == "Home"; }));
    return window;
}

} // namespace layouttest
