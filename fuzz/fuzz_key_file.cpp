// Fuzzed key files through the key store's reader: it gives a key exactly when the file is the user's
// own, an ordinary file in a folder of the user's own, and holds one key in base64 (standard alphabet,
// padded, canonical) with nothing after it but line ends and blanks; it never follows a link, never
// waits on a pipe, and takes away the read rights of others from a file it reads.
//
// Input: one control byte (the file's kind, its mode and its folder's mode), then the file's bytes.
#include "data_protection_internal.h"
#include "private_key_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::string g_folder;

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

int Digit(char c) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto at = alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// 32 bytes in canonical padded base64 are 43 digits and "=", the last digit's two low bits zero.
std::optional<std::string> ExpectedKey(std::string_view text) {
    if (text.empty() || text.size() >= 256)
        return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.size() != 44 || text[43] != '=')
        return std::nullopt;
    std::string key;
    unsigned bits = 0;
    int held = 0;
    for (std::size_t i = 0; i < 43; ++i) {
        const int digit = Digit(text[i]);
        if (digit < 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<unsigned>(digit);
        held += 6;
        if (held >= 8) {
            held -= 8;
            key.push_back(static_cast<char>((bits >> held) & 0xff));
        }
    }
    if ((bits & ((1u << held) - 1)) != 0)
        return std::nullopt;
    return key;
}

void WriteFile(const std::string& path, std::string_view bytes, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0);
    Check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    Check(::fchmod(fd, mode) == 0);
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UsePrivateKeyFolder("wd-fuzz-keyfile");
    g_folder = std::string(std::getenv("XDG_DATA_HOME")) + "/wrightdesk";
    Check(::mkdir(g_folder.c_str(), 0700) == 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static constexpr std::array<mode_t, 8> kFileModes = {0600, 0400, 0640, 0644, 0620, 0602, 0660, 0700};
    static constexpr std::array<mode_t, 4> kFolderModes = {0700, 0750, 0770, 0705};
    const unsigned control = data[0];
    const mode_t fileMode = kFileModes[control & 7];
    const mode_t folderMode = kFolderModes[(control >> 3) & 3];
    const unsigned kind = (control >> 5) & 7; // 0..4 an ordinary file, 5 a link to one, 6 a pipe, 7 a folder
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string path = g_folder + "/protection.key";
    const std::string target = g_folder + "/elsewhere";
    ::unlink(path.c_str());
    ::rmdir(path.c_str());
    Check(::chmod(g_folder.c_str(), folderMode) == 0);
    if (kind == 6) {
        Check(::mkfifo(path.c_str(), fileMode) == 0);
    } else if (kind == 7) {
        Check(::mkdir(path.c_str(), 0700) == 0);
    } else {
        WriteFile(kind == 5 ? target : path, bytes, fileMode);
        if (kind == 5)
            Check(::symlink(target.c_str(), path.c_str()) == 0);
    }

    const std::optional<std::string> key = platform::detail::ReadKeyFileKey(path);
    const bool ours = (folderMode & 022) == 0 && (fileMode & 022) == 0 && kind <= 4;
    Check(key == (ours ? ExpectedKey(bytes) : std::nullopt));
    if (ours && !bytes.empty() && bytes.size() < 256) {
        struct stat after {};
        Check(::stat(path.c_str(), &after) == 0 && (after.st_mode & 077) == 0);
    }
    return 0;
}
