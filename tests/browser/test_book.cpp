/*
 * Builds books for the browser tests. Each one is a copy of the tiny test program at a given path,
 * with resources written into it through the platform's resource-update calls. Helpers here also
 * make content entries and read files whole.
 */
#include "test_book.h"

#include <QFile>
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace browsertest {

BookResource Content(std::string name, std::string bytes) {
    // Names are upper-cased as the build stores them. The cast to unsigned char keeps toupper
    // defined for bytes above 127.
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {platform::ResId::Number(2110), std::move(name), std::move(bytes)};
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // Copies the whole file as bytes. A file that cannot be opened gives an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

void MakeBook(const std::string& path, const std::vector<BookResource>& resources) {
    // QFile::copy refuses to overwrite, so an earlier book at the path is removed first.
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WD_TINY_PROGRAM), QFile::decodeName(path.c_str())));
    platform::ResourceUpdate* update = platform::BeginUpdateResource(path, false);
    ASSERT_NE(update, nullptr);
    for (const auto& resource : resources) {
        // Each name is stored as text, exactly as given.
        ASSERT_TRUE(platform::UpdateResource(update, resource.type, platform::ResId::Text(resource.name), 0,
                                             resource.bytes.data(), resource.bytes.size()))
            << resource.name;
    }
    ASSERT_TRUE(platform::EndUpdateResource(update, false));
}

} // namespace browsertest
