#pragma once
// Ordinary files directly in one folder, as an old directory listing gave them: regular files
// (symbolic links followed), no names starting with ".", no folders or special files. "*" and "?"
// match as in that listing, letter case ignored. Sorted without regard to letter case.
// A search path ending in "/" lists the folder's files; a path naming the folder itself lists nothing.
#include <string>
#include <vector>

namespace platform {

std::vector<std::string> ListFiles(const std::string& searchPath);
// The folders directly in a folder (symbolic links followed), no names starting with ".", sorted as
// ListFiles sorts.
std::vector<std::string> ListFolders(const std::string& folder);
bool WildcardMatch(const std::string& pattern, const std::string& name); // ASCII case ignored

} // namespace platform
