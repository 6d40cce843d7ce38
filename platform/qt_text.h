#pragma once
// Texts of the core code are UTF-8 bytes; Qt text converts at the window boundary. File and folder
// names are the file system's own bytes, which need not be valid UTF-8: FromPath and ToPath carry
// every such byte through a QString and back unchanged.
#include <QString>
#include <string>
#include <string_view>

namespace platform {

// Bytes that are not UTF-8 show as replacement characters; nothing is ever turned into "?".
QString FromText(std::string_view bytes);
std::string ToText(const QString& text);

// A byte that is not part of a valid UTF-8 sequence becomes the lone surrogate U+DC80 + byte (which
// no valid UTF-8 decodes to) and turns back into that byte, so every name survives the round trip.
QString FromPath(std::string_view pathBytes);
std::string ToPath(const QString& path);

} // namespace platform
