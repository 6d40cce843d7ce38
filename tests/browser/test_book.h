#pragma once
// Small real programs with content resources, written the way the build writes them, for the
// browser tests.
#include "exe_resources.h"

#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

namespace browsertest {

struct BookResource {
    platform::ResId type;
    std::string name; // stored as given (the build stores upper-case names)
    std::string bytes;
};

// A content resource (type 2110) with its name upper-cased.
BookResource Content(std::string name, std::string bytes);

// Copies the tiny test program to `path` and writes the resources into it. Fails the test on error.
void MakeBook(const std::string& path, const std::vector<BookResource>& resources);

std::string ReadFile(const std::string& path);

} // namespace browsertest
