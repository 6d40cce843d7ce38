/*
 * Lists the regular files of one folder that match a wildcard pattern, or the folder's subfolders,
 * each list sorted without regard to ASCII letter case. ListFiles splits the search path at its
 * last "/" into a folder and a pattern. It filters the readdir entries by name through
 * WildcardMatch, then checks each one that is left with fstatat, which follows symbolic links.
 * WildcardMatch runs a backtracking glob matcher and, for a pattern ending in ".*", tries a second
 * time without that ending.
 */
#include "dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace platform {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Backtracks only to the latest "*": on a mismatch the star takes one more name character and
// matching resumes just after it. Example, "a*c" against "abxc": "a" matches, the star is noted at
// name index 1, "c" fails on "b" and on "x" (resuming at indices 2 and 3), then matches the final
// "c".
bool GlobMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::string_view::npos; // last "*" seen, to retry from
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest of the name, so "abc*" matches "abc".
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// Compares letters lowered to ASCII lowercase, as unsigned bytes so bytes above 127 sort after
// every ASCII letter. Example: "Readme" and "readme" are equal here, so the final plain comparison
// puts "Readme" first.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    const auto byLower = [](char x, char y) {
        return static_cast<unsigned char>(LowerAscii(x)) < static_cast<unsigned char>(LowerAscii(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), byLower)) {
        return true;
    }
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), byLower)) {
        return false;
    }
    return a < b; // same letters in another case: keep the order fixed
}

} // namespace

bool WildcardMatch(const std::string& pattern, const std::string& name) {
    if (GlobMatch(pattern, name)) {
        return true;
    }
    // A trailing ".*" also matches a name without an extension, so "*.*" matches every name.
    const std::string_view p(pattern);
    // Example: "notes.*" fails on "notes" in the first try, then its stem "notes" matches here.
    return p.size() >= 2 && p.substr(p.size() - 2) == ".*" && GlobMatch(p.substr(0, p.size() - 2), name);
}

std::vector<std::string> ListFiles(const std::string& searchPath) {
    if (searchPath.empty()) {
        return {};
    }
    const std::size_t slash = searchPath.rfind('/');
    std::string folder = ".";
    std::string pattern = searchPath;
    if (slash != std::string::npos) {
        folder = slash == 0 ? "/" : searchPath.substr(0, slash);
        pattern = searchPath.substr(slash + 1);
    }
    if (pattern.empty()) {
        pattern.push_back('*'); // the folder's files
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Drops names starting with "." (so "." and ".." too) and entries the directory already
        // marks as folders before any stat call; entries whose type readdir leaves unknown are
        // sorted out by fstatat below.
        if (name.empty() || name[0] == '.' || entry->d_type == DT_DIR || !WildcardMatch(pattern, name)) {
            continue;
        }
        struct stat st {};
        // Flags 0 follow symbolic links, so a link to a regular file is listed and a dangling link
        // is not.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    return names;
}

std::vector<std::string> ListFolders(const std::string& folder) {
    // An empty folder name means the current folder; every entry goes through fstatat here, since
    // a link to a folder counts as a folder.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st {};
        if (!name.empty() && name[0] != '.' && ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 &&
            S_ISDIR(st.st_mode)) {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    return names;
}

} // namespace platform
