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

} // namespace platform
