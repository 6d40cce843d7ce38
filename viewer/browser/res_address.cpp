/*
 * Turns "res" addresses into URLs and back, and splits a decoded path into the executable, the
 * resource type and the name. SplitResPath finds the executable part, either the known one or by
 * asking the file system. SplitAt reads the type and name from what follows it.
 */
#include "res_address.h"

#include <QByteArray>
#include <sys/stat.h>

namespace browser {

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        // Only `text` is lowered, so `prefix` must be lowercase; "RES:x" matches "res:".
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != b)
            return false;
    }
    return true;
}

} // namespace

platform::ResId ResTypeFromText(std::string_view text) {
    // More than ten digits is never a number. "4294967295" gives that number, "4294967296" fails
    // the range check and becomes text, and "23a" is text.
    bool isNumber = !text.empty() && text.size() <= 10;
    std::uint64_t value = 0;
    for (const char c : text) {
        isNumber = isNumber && c >= '0' && c <= '9';
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (isNumber && value <= 0xFFFFFFFFull)
        return platform::ResId::Number(static_cast<std::uint32_t>(value));
    return platform::ResId::Text(std::string(text));
}

namespace {

// The executable and what follows its path: an optional type, then the name.
std::optional<ResAddress> SplitAt(std::string_view executable, std::string_view rest) {
    ResAddress address;
    address.executable = std::string(executable);
    const std::size_t typeEnd = rest.find('/');
    std::string_view name = rest;
    address.type = platform::ResId::Number(kContentResourceType);
    if (typeEnd != std::string_view::npos) {
        address.type = ResTypeFromText(rest.substr(0, typeEnd));
        name = rest.substr(typeEnd + 1);
    }
    // A path ending "exe/" or "exe/23/" leaves no name and splits into nothing.
    if (name.empty())
        return std::nullopt;
    address.name = platform::ResId::Text(std::string(name));
    return address;
}

} // namespace

std::optional<ResAddress> SplitResPath(std::string_view decodedPath, std::string_view knownExecutable) {
    // The known executable is taken without asking the disk. The slash check keeps "/b/bookX/..."
    // from splitting under "/b/book".
    if (!knownExecutable.empty() && decodedPath.size() > knownExecutable.size() &&
        decodedPath.starts_with(knownExecutable) && decodedPath[knownExecutable.size()] == '/')
        return SplitAt(knownExecutable, decodedPath.substr(knownExecutable.size() + 1));
    // The longest prefix is tried first: for "/b/book/img/a.png" the loop tests "/b/book/img",
    // then "/b/book", then "/b". A slash at position 0 is never tried.
    for (std::size_t slash = decodedPath.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = decodedPath.rfind('/', slash - 1)) {
        const std::string_view executable = decodedPath.substr(0, slash);
        if (IsRegularFile(std::string(executable)))
            return SplitAt(executable, decodedPath.substr(slash + 1));
    }
    return std::nullopt;
}

bool IsResAddress(std::string_view address) {
    return StartsWithNoCase(address, "res:");
}

QUrl ResUrlFromAddress(std::string_view address) {
    // Expects an address that IsResAddress accepted; substr throws for one shorter than four
    // bytes.
    std::string_view path = address.substr(4); // after "res:"
    if (path.starts_with("//"))
        path.remove_prefix(2);
    // Everything but the separators and the unreserved characters is escaped, so the URL holds
    // the path's bytes exactly and the engine never reads "%", "?" or "#" in it as syntax.
    const QByteArray encoded =
        QByteArray(path.data(), static_cast<qsizetype>(path.size())).toPercentEncoding("/");
    // For example, "a b#c" becomes "a%20b%23c".
    return QUrl::fromEncoded("res:" + encoded, QUrl::StrictMode);
}

std::string ResPathOf(const QUrl& url) {
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace browser
