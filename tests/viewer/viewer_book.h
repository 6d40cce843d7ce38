#pragma once
// E-book files for the viewer tests: a small real program with content resources and a settings
// package at its end, written the way the build writes them.
#include "settings_bag.h"
#include "test_book.h"

#include <QTemporaryDir>
#include <string>
#include <vector>

namespace viewertest {

std::string Encoded(const std::string& text); // as the build encodes a setting

// The settings as the build writes them for a plain e-book (no password, no actions).
SettingsBag BuiltSettings(const std::string& title, const std::string& homePage = "index.htm");

// Writes `path`: the tiny program, `resources`, then `bag` with its digest as the package, as the
// build writes it. Fails the test on error.
void WriteBook(const std::string& path, const SettingsBag& bag,
               const std::vector<browsertest::BookResource>& resources = {});

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// A fresh folder per test.
class Folder {
public:
    Folder();
    std::string path() const;
    std::string File(const std::string& name) const { return path() + "/" + name; }

private:
    QTemporaryDir dir_;
};

} // namespace viewertest
