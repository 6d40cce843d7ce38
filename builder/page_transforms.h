#pragma once
// What the build stores for a content file: the file as read, or an HTML page with its right-click
// menu blocked and/or its markup hidden behind a script that writes it back when the page loads.
// Texts are bytes, one char per byte of the stored resource.
#include "file_bytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ModMain {

// 0: as read; 1: right click blocked; 2: hidden; 3: both. Each check box value is 0 or 1.
std::int16_t ProtectionMode(int norightclick, int EncryptContent);
// The page rule: a content file is a page, which the protection modes transform, when its path ends
// in "htm" or "tml", ASCII letter case ignored (index.htm, INDEX.HTM, a.Html, news.shtml). Every other
// file is stored as read; mode 0 stores pages as read too.
bool IsPage(const std::string& path);

// The routines throw FileReadError when the file cannot be read.
std::string ReadFileText(const std::string& path);
std::string ProtectPage(const std::string& path);
std::string HidePage(const std::string& path);
std::string ProtectAndHidePage(const std::string& path);
// The text stored for one content file under the mode.
std::string ContentText(const std::string& path, std::int16_t mode);
// True when the mode stores the file as it is on disk.
bool StoredAsRead(const std::string& path, std::int16_t mode);

std::string NoRightClickBlock(); // the "<head>" tag followed by the blocking script
std::string BlankLines();        // 108 CR LF

// The transforms over a text already read (what the routines above apply to the file's bytes).
std::string BlockRightClick(std::string_view page); // every "<head>", any case, becomes the block
std::string HiddenPage(std::string_view page);

// Receives a stored text piece by piece, in order; false stops the writing.
using TextSink = std::function<bool(const void* data, std::size_t size)>;
// Hands the text stored for a page under mode 1, 2 or 3 to `sink` in pieces of bounded size, so that
// the text is never whole in memory; false when the sink refused a piece.
bool WritePage(std::string_view page, std::int16_t mode, const TextSink& sink);

} // namespace ModMain
