#pragma once
// Texts of the core code are bytes in the Windows-1252 code page; Qt text converts at the window
// boundary. All 256 byte values map to characters and back (the five undefined bytes map to the
// control characters of the same number); a character outside the code page becomes "?".
#include <QString>
#include <string>
#include <string_view>

namespace platform {

QString FromAnsi(std::string_view bytes);
std::string ToAnsi(const QString& text);

// A path held as Windows-1252 text, as the file system names it (UTF-8 bytes here), and back.
// Plain ASCII paths are the same bytes in both forms.
std::string ToNativePath(std::string_view ansiPath);
std::string FromNativePath(std::string_view nativePath);

} // namespace platform
