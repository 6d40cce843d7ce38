#pragma once
// E-books built by the real build from a few pages, for the tests that start them as programs.
#include "fake_build_window.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct BookPage {
    std::string name;
    std::string text;
};

// Builds guide.exe in `folder`/out from `pages` (the first is the home page) with the template
// `templateFile`, titled "Harbour Lights"; `adjust` changes the build's fields. The content folder is
// removed afterwards, so whatever the e-book shows comes from its own file. The path of the e-book.
std::string BuildBook(const QString& folder, const std::string& templateFile,
                      const std::vector<BookPage>& pages,
                      const std::function<void(FakeBuildWindow&)>& adjust = {});

} // namespace testsupport
