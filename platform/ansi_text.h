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

// Paths and file names are the one exception to Windows-1252: the core code keeps them as the file
// system's own bytes, so every name the folder holds opens again and matches the links in its pages.
// These convert them at the window boundary.
QString FromPath(std::string_view pathBytes);
std::string ToPath(const QString& path);

} // namespace platform
