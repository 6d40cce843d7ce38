/*
 * Works out where the running program lives, what it is called and which version it is.
 * ProgramFile resolves the kernel's link to the running file, falling back to Qt's path, and the
 * folder, file name and bare name are all cut from that one string. The cutting is done by
 * NameWithoutExtension and FolderWithoutTrailingSlash, which are pure string rules. ParseVersion
 * turns Qt's application version text into three numbers.
 */
#include "app_info.h"

#include "qt_text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <charconv>
#include <climits>
#include <cstdlib>

namespace platform {

std::string NameWithoutExtension(std::string_view fileName) {
    const auto slash = fileName.rfind('/');
    if (slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    // The search runs only after the folder part is gone, so a dot in a folder never counts:
    // "a.b/c" gives "c", not "a".
    const auto dot = fileName.rfind('.');
    // A leading dot marks a hidden name, not an extension.
    if (dot == std::string_view::npos || dot == 0)
        return std::string(fileName);
    return std::string(fileName.substr(0, dot));
}

std::string FolderWithoutTrailingSlash(std::string_view folder) {
    // The size test keeps a lone "/" as the root; "//" also ends as "/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    return std::string(folder);
}

Version ParseVersion(std::string_view text) {
    int parts[3] = {0, 0, 0};
    for (int& part : parts) {
        const auto dot = text.find('.');
        const std::string_view piece = text.substr(0, dot);
        int value = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // from_chars accepts a leading '-', hence the sign test, and it reports overflow as an
        // error, so "-1" and "99999999999" both leave the part at 0.
        if (error == std::errc() && end == piece.data() + piece.size() && value >= 0)
            part = value;
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return Version{parts[0], parts[1], parts[2]};
}

std::string ProgramFile() {
    // The kernel's link names the file that runs, symbolic links already followed; realpath keeps the
    // file system's bytes as they are.
    char resolved[PATH_MAX];
    if (::realpath("/proc/self/exe", resolved))
        return resolved;
    return ToPath(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

std::string ProgramFolder() {
    const std::string file = ProgramFile();
    const auto slash = file.rfind('/');
    // Reached when ProgramFile gave no path with a slash, for example an empty string from the
    // fallback.
    if (slash == std::string::npos)
        return FolderWithoutTrailingSlash(ToPath(QCoreApplication::applicationDirPath()));
    // "/prog" gives "/" rather than an empty folder.
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

std::string ProgramFileName() {
    const std::string file = ProgramFile();
    // With no slash, rfind's npos plus one wraps to 0, so the whole string is returned.
    return file.substr(file.rfind('/') + 1);
}

std::string ProgramName() {
    return NameWithoutExtension(ProgramFileName());
}

Version ProgramVersion() {
    return ParseVersion(QCoreApplication::applicationVersion().toStdString());
}

std::string MakerAddress() {
    return WD_MAKER_ADDRESS;
}

} // namespace platform
