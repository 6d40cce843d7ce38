/*
 * Maps a resource name to the content type it is served with. It lowercases the name's extension,
 * matches it against a fixed table, and gives "application/octet-stream" for anything the table
 * does not hold.
 */
#include "content_types.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace browser {

namespace {

// The table is searched front to back, and each extension appears once, so the order decides
// nothing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 38> kTypes{{
    {"htm", "text/html"},
    {"html", "text/html"},
    {"shtml", "text/html"},
    {"xhtml", "application/xhtml+xml"},
    {"css", "text/css"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"txt", "text/plain"},
    {"xml", "text/xml"},
    {"xsl", "text/xml"},
    {"json", "application/json"},
    {"gif", "image/gif"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"jpe", "image/jpeg"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"bmp", "image/bmp"},
    {"ico", "image/x-icon"},
    {"webp", "image/webp"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"webm", "video/webm"},
    {"ogv", "video/ogg"},
    {"ogg", "audio/ogg"},
    {"oga", "audio/ogg"},
    {"opus", "audio/ogg"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"m4a", "audio/mp4"},
    {"wav", "audio/wav"},
    {"flac", "audio/flac"},
    {"mid", "audio/midi"},
    {"midi", "audio/midi"},
    {"swf", "application/x-shockwave-flash"},
    {"pdf", "application/pdf"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
}};

} // namespace

QByteArray ContentTypeForName(std::string_view name) {
    const auto dot = name.rfind('.');
    const auto slash = name.rfind('/');
    // Only a dot after the last slash starts an extension: "dir.v2/readme" has none, while
    // "a/Photo.JPG" gives "JPG".
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string extension(name.substr(dot + 1));
        // Each byte is lowered through unsigned char, so "JPG" matches "jpg" and bytes above 127
        // never reach tolower as negative values.
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const auto& [known, type] : kTypes) {
            if (known == extension)
                return QByteArray(type.data(), static_cast<qsizetype>(type.size()));
        }
    }
    // Also reached for a trailing dot ("page."), whose empty extension matches nothing, and for
    // "a.tar.gz", where only "gz" is looked up.
    return QByteArrayLiteral("application/octet-stream");
}

} // namespace browser
