#pragma once
// What a "res" address names: "RES://" + the full path of an executable + "/" + a name, or
// + "/" + a type + "/" + a name.
#include "exe_resources.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <string>
#include <string_view>

namespace browser {

inline constexpr std::uint32_t kContentResourceType = 2110;

struct ResAddress {
    std::string executable; // file-system path of the executable
    platform::ResId type;   // 2110 when the address names no type
    platform::ResId name;
};

// Splits the decoded path of a res address into the executable (the longest leading part that is an
// existing regular file) and the resource. Empty when no part is a file or no name follows it.
std::optional<ResAddress> SplitResPath(const QString& decodedPath);

// A type as an address writes it: decimal digits give a number, anything else a text.
platform::ResId ResTypeFromText(const QString& text);

// True for "res:" addresses in any letter case.
bool IsResAddress(std::string_view address);

// The URL of a "RES://" address given as Windows-1252 bytes; the path is taken literally (blanks,
// "%", "#" and non-ASCII characters survive).
QUrl ResUrlFromAddress(std::string_view address);

} // namespace browser
