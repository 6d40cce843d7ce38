/*
 * Keeps the running e-book's file open so that its resources are read from the file it started
 * from. A lazily made HeldBook records the path the addresses use, the open descriptor, the file's
 * device and inode, and a /proc path that reopens that descriptor. SetOwnBook replaces the
 * HeldBook, and the path, file and identity queries all read it.
 */
#include "own_book.h"

#include "app_info.h"

#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace browser {
namespace {

// The file's identity, so that a symbolic link, "..", or a second hard link name the same book.
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(const struct stat& info) {
    // Only regular files get an identity, so a directory or a device never counts as the book.
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

std::optional<FileId> IdOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return IdOf(info);
}

struct HeldBook {
    std::string path;
    int fd = -1;
    std::optional<FileId> id;
    std::string file; // opens the held file again

    HeldBook(std::string bookPath, const std::string& openFrom) : path(std::move(bookPath)), file(path) {
        fd = ::open((openFrom.empty() ? path : openFrom).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        // On any failure the identity stays empty and `file` stays the plain path.
        if (fd < 0 || ::fstat(fd, &info) != 0 || !(id = IdOf(info)))
            return;
        const std::string again = "/proc/self/fd/" + std::to_string(fd);
        // Opening this path opens the held descriptor's file, even after a new file has replaced
        // the one at `path`.
        if (::access(again.c_str(), R_OK) == 0)
            file = again;
    }
    ~HeldBook() {
        if (fd >= 0)
            ::close(fd);
    }
    HeldBook(const HeldBook&) = delete;
    HeldBook& operator=(const HeldBook&) = delete;
};

std::unique_ptr<HeldBook>& Held() {
    static std::unique_ptr<HeldBook> held;
    return held;
}

const HeldBook& Own() {
    if (!Held())
        Held() = std::make_unique<HeldBook>(platform::ProgramFile(), "/proc/self/exe");
    return *Held();
}

} // namespace

void SetOwnBook(const std::string& executablePath, const std::string& openFrom) {
    // Resetting first closes the earlier descriptor before the new file is opened.
    Held().reset(); // the earlier file is let go before the new one is held
    Held() = std::make_unique<HeldBook>(executablePath, openFrom);
}

std::string OwnBookPath() {
    return Own().path;
}

std::string OwnBookFile() {
    return Own().file;
}

bool IsOwnBook(const std::string& executablePath) {
    const HeldBook& own = Own();
    if (executablePath == own.path)
        return true;
    // Without an identity only the exact path matches; otherwise any path to the same device and
    // inode, such as a symbolic link, does.
    return own.id && IdOf(executablePath) == own.id;
}

QByteArray MissingPage(const QString& name) {
    const QString shown = name.isEmpty() ? QStringLiteral("(no name)") : name.toHtmlEscaped();
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Page not found</title>"
                          "</head><body><p>This e-book holds no page named \"%1\".</p></body></html>")
        .arg(shown)
        .toUtf8();
}

} // namespace browser
