#pragma once
// What a "res" address names: "RES://" + the full path of an executable + "/" + a name, or
// + "/" + a type + "/" + a name. Paths and names are the file system's bytes, which need not be
// UTF-8; in a URL they are percent-encoded.
#include "exe_resources.h"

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
// existing regular file) and the resource. Empty when no part is a file or no name follows it. A path
// under `knownExecutable` splits there, whatever that path names on disk by now.
std::optional<ResAddress> SplitResPath(std::string_view decodedPath, std::string_view knownExecutable = {});

// A type as an address writes it: decimal digits give a number, anything else a text.
platform::ResId ResTypeFromText(std::string_view text);

// True for "res:" addresses in any letter case.
bool IsResAddress(std::string_view address);

// The URL of a "RES://" address; the path is taken literally as bytes (blanks, "%", "#" and bytes
// that are not UTF-8 survive).
QUrl ResUrlFromAddress(std::string_view address);

// The bytes a res URL's path stands for: every percent-escape decoded, whatever bytes it gives.
std::string ResPathOf(const QUrl& url);

} // namespace browser
