#include "own_book.h"

#include "app_info.h"

#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace browser {
namespace {

// The file's identity, so that a symbolic link, "..", or a second hard link name the same book.
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

std::optional<std::string>& OwnBookPath() {
    static std::optional<std::string> path;
    return path;
}

} // namespace

void SetOwnBook(const std::string& executablePath) {
    OwnBookPath() = executablePath;
}

bool IsOwnBook(const std::string& executablePath) {
    if (!OwnBookPath())
        OwnBookPath() = platform::ProgramFile();
    const auto own = IdOf(*OwnBookPath());
    return own && IdOf(executablePath) == own;
}

QByteArray MissingPage(const QString& name) {
    const QString shown = name.isEmpty() ? QStringLiteral("(no name)") : name.toHtmlEscaped();
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Page not found</title>"
                          "</head><body><p>This e-book holds no page named \"%1\".</p></body></html>")
        .arg(shown)
        .toUtf8();
}

} // namespace browser
