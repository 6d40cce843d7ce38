#include "md5.h"

#include "file_handle.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::size_t kFileReadSize = std::size_t{1} << 20;

inline std::uint32_t Rotl(std::uint32_t x, int s) {
    return (x << s) | (x >> (32 - s));
}

inline std::uint32_t LoadLE(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    if constexpr (std::endian::native == std::endian::big) {
        w = __builtin_bswap32(w);
    }
    return w;
}

} // namespace

md5::md5() {
    MD5Init();
}

std::string md5::RegisterA() const {
    return std::to_string(static_cast<std::int32_t>(state_[0]));
}
std::string md5::RegisterB() const {
    return std::to_string(static_cast<std::int32_t>(state_[1]));
}
std::string md5::RegisterC() const {
    return std::to_string(static_cast<std::int32_t>(state_[2]));
}
std::string md5::RegisterD() const {
    return std::to_string(static_cast<std::int32_t>(state_[3]));
}

std::string md5::DigestFileToHexStr(const std::string& FileName) {
    codecs_detail::FileHandle file(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open \"" + FileName + "\"");
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    MD5Init();
    auto block = std::make_unique_for_overwrite<std::uint8_t[]>(kFileReadSize);
    for (;;) {
        const ssize_t got = ::read(file.get(), block.get(), kFileReadSize);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "cannot read \"" + FileName + "\"");
        }
        if (got == 0) {
            break;
        }
        MD5Update(got, block.get());
    }
    MD5Final();
    return GetValues();
}

std::string md5::DigestStrToHexStr(std::string_view SourceString) {
    MD5Init();
    MD5Update(static_cast<std::int64_t>(SourceString.size()),
              reinterpret_cast<const std::uint8_t*>(SourceString.data()));
    MD5Final();
    return GetValues();
}

std::string md5::GetValues() const {
    std::string hex;
    hex.reserve(32);
    for (std::uint32_t word : state_) {
        hex += WordToHex(word);
    }
    return hex;
}

void md5::MD5Init() {
    state_[0] = 0x67452301u;
    state_[1] = 0xefcdab89u;
    state_[2] = 0x98badcfeu;
    state_[3] = 0x10325476u;
    byteCount_ = 0;
}

void md5::MD5Final() {
    const std::uint64_t bitCount = byteCount_ * 8u;
    const std::size_t used = static_cast<std::size_t>(byteCount_ % 64);
    const std::size_t padLength = used < 56 ? 56 - used : 120 - used;
    std::uint8_t padding[72] = {0x80};
    for (int i = 0; i < 8; ++i) {
        padding[padLength + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bitCount >> (8 * i));
    }
    MD5Update(static_cast<std::int64_t>(padLength + 8), padding);
}

void md5::MD5Update(std::int64_t InputLen, const std::uint8_t* InputBuffer) {
    if (InputLen <= 0) {
        return;
    }
    std::size_t length = static_cast<std::size_t>(InputLen);
    std::size_t used = static_cast<std::size_t>(byteCount_ % 64);
    byteCount_ += static_cast<std::uint64_t>(length);

    if (used != 0) {
        const std::size_t room = 64 - used;
        if (length < room) {
            std::memcpy(buffer_.data() + used, InputBuffer, length);
            return;
        }
        std::memcpy(buffer_.data() + used, InputBuffer, room);
        Transform(buffer_.data(), 1);
        InputBuffer += room;
        length -= room;
    }
    const std::size_t wholeBlocks = length / 64;
    if (wholeBlocks != 0) {
        Transform(InputBuffer, wholeBlocks);
    }
    std::memcpy(buffer_.data(), InputBuffer + wholeBlocks * 64, length % 64);
}

std::uint32_t md5::LongLeftRotate(std::uint32_t& value, std::int32_t& bits) {
    bits %= 32;
    for (std::int32_t i = 0; i < bits; ++i) {
        value = (value << 1) | (value >> 31);
    }
    return value;
}

std::string md5::WordToHex(std::uint32_t word) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex(8, '0');
    for (int i = 0; i < 4; ++i) {
        const unsigned byte = (word >> (8 * i)) & 0xffu;
        hex[static_cast<std::size_t>(2 * i)] = kDigits[byte >> 4];
        hex[static_cast<std::size_t>(2 * i + 1)] = kDigits[byte & 0xfu];
    }
    return hex;
}

// The four rounds of RFC 1321, unrolled; runs over `count` consecutive 64-byte blocks.
void md5::Transform(const std::uint8_t* blocks, std::size_t count) {
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (; count != 0; --count, blocks += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i) {
            x[i] = LoadLE(blocks + 4 * i);
        }
        const std::uint32_t aa = a, bb = b, cc = c, dd = d;

#define WD_MD5_STEP(f, w, xx, y, z, k, s) w = xx + Rotl(w + f(xx, y, z) + (k), s)
#define WD_F(u, v, t) (t ^ (u & (v ^ t)))
#define WD_G(u, v, t) (v ^ (t & (u ^ v)))
#define WD_H(u, v, t) (u ^ v ^ t)
#define WD_I(u, v, t) (v ^ (u | ~t))

        WD_MD5_STEP(WD_F, a, b, c, d, x[0] + 0xd76aa478u, 7);
        WD_MD5_STEP(WD_F, d, a, b, c, x[1] + 0xe8c7b756u, 12);
        WD_MD5_STEP(WD_F, c, d, a, b, x[2] + 0x242070dbu, 17);
        WD_MD5_STEP(WD_F, b, c, d, a, x[3] + 0xc1bdceeeu, 22);
        WD_MD5_STEP(WD_F, a, b, c, d, x[4] + 0xf57c0fafu, 7);
        WD_MD5_STEP(WD_F, d, a, b, c, x[5] + 0x4787c62au, 12);
        WD_MD5_STEP(WD_F, c, d, a, b, x[6] + 0xa8304613u, 17);
        WD_MD5_STEP(WD_F, b, c, d, a, x[7] + 0xfd469501u, 22);
        WD_MD5_STEP(WD_F, a, b, c, d, x[8] + 0x698098d8u, 7);
        WD_MD5_STEP(WD_F, d, a, b, c, x[9] + 0x8b44f7afu, 12);
        WD_MD5_STEP(WD_F, c, d, a, b, x[10] + 0xffff5bb1u, 17);
        WD_MD5_STEP(WD_F, b, c, d, a, x[11] + 0x895cd7beu, 22);
        WD_MD5_STEP(WD_F, a, b, c, d, x[12] + 0x6b901122u, 7);
        WD_MD5_STEP(WD_F, d, a, b, c, x[13] + 0xfd987193u, 12);
        WD_MD5_STEP(WD_F, c, d, a, b, x[14] + 0xa679438eu, 17);
        WD_MD5_STEP(WD_F, b, c, d, a, x[15] + 0x49b40821u, 22);

        WD_MD5_STEP(WD_G, a, b, c, d, x[1] + 0xf61e2562u, 5);
        WD_MD5_STEP(WD_G, d, a, b, c, x[6] + 0xc040b340u, 9);
        WD_MD5_STEP(WD_G, c, d, a, b, x[11] + 0x265e5a51u, 14);
        WD_MD5_STEP(WD_G, b, c, d, a, x[0] + 0xe9b6c7aau, 20);
        WD_MD5_STEP(WD_G, a, b, c, d, x[5] + 0xd62f105du, 5);
        WD_MD5_STEP(WD_G, d, a, b, c, x[10] + 0x02441453u, 9);
        WD_MD5_STEP(WD_G, c, d, a, b, x[15] + 0xd8a1e681u, 14);
        WD_MD5_STEP(WD_G, b, c, d, a, x[4] + 0xe7d3fbc8u, 20);
        WD_MD5_STEP(WD_G, a, b, c, d, x[9] + 0x21e1cde6u, 5);
        WD_MD5_STEP(WD_G, d, a, b, c, x[14] + 0xc33707d6u, 9);
        WD_MD5_STEP(WD_G, c, d, a, b, x[3] + 0xf4d50d87u, 14);
        WD_MD5_STEP(WD_G, b, c, d, a, x[8] + 0x455a14edu, 20);
        WD_MD5_STEP(WD_G, a, b, c, d, x[13] + 0xa9e3e905u, 5);
        WD_MD5_STEP(WD_G, d, a, b, c, x[2] + 0xfcefa3f8u, 9);
        WD_MD5_STEP(WD_G, c, d, a, b, x[7] + 0x676f02d9u, 14);
        WD_MD5_STEP(WD_G, b, c, d, a, x[12] + 0x8d2a4c8au, 20);

        WD_MD5_STEP(WD_H, a, b, c, d, x[5] + 0xfffa3942u, 4);
        WD_MD5_STEP(WD_H, d, a, b, c, x[8] + 0x8771f681u, 11);
        WD_MD5_STEP(WD_H, c, d, a, b, x[11] + 0x6d9d6122u, 16);
        WD_MD5_STEP(WD_H, b, c, d, a, x[14] + 0xfde5380cu, 23);
        WD_MD5_STEP(WD_H, a, b, c, d, x[1] + 0xa4beea44u, 4);
        WD_MD5_STEP(WD_H, d, a, b, c, x[4] + 0x4bdecfa9u, 11);
        WD_MD5_STEP(WD_H, c, d, a, b, x[7] + 0xf6bb4b60u, 16);
        WD_MD5_STEP(WD_H, b, c, d, a, x[10] + 0xbebfbc70u, 23);
        WD_MD5_STEP(WD_H, a, b, c, d, x[13] + 0x289b7ec6u, 4);
        WD_MD5_STEP(WD_H, d, a, b, c, x[0] + 0xeaa127fau, 11);
        WD_MD5_STEP(WD_H, c, d, a, b, x[3] + 0xd4ef3085u, 16);
        WD_MD5_STEP(WD_H, b, c, d, a, x[6] + 0x04881d05u, 23);
        WD_MD5_STEP(WD_H, a, b, c, d, x[9] + 0xd9d4d039u, 4);
        WD_MD5_STEP(WD_H, d, a, b, c, x[12] + 0xe6db99e5u, 11);
        WD_MD5_STEP(WD_H, c, d, a, b, x[15] + 0x1fa27cf8u, 16);
        WD_MD5_STEP(WD_H, b, c, d, a, x[2] + 0xc4ac5665u, 23);

        WD_MD5_STEP(WD_I, a, b, c, d, x[0] + 0xf4292244u, 6);
        WD_MD5_STEP(WD_I, d, a, b, c, x[7] + 0x432aff97u, 10);
        WD_MD5_STEP(WD_I, c, d, a, b, x[14] + 0xab9423a7u, 15);
        WD_MD5_STEP(WD_I, b, c, d, a, x[5] + 0xfc93a039u, 21);
        WD_MD5_STEP(WD_I, a, b, c, d, x[12] + 0x655b59c3u, 6);
        WD_MD5_STEP(WD_I, d, a, b, c, x[3] + 0x8f0ccc92u, 10);
        WD_MD5_STEP(WD_I, c, d, a, b, x[10] + 0xffeff47du, 15);
        WD_MD5_STEP(WD_I, b, c, d, a, x[1] + 0x85845dd1u, 21);
        WD_MD5_STEP(WD_I, a, b, c, d, x[8] + 0x6fa87e4fu, 6);
        WD_MD5_STEP(WD_I, d, a, b, c, x[15] + 0xfe2ce6e0u, 10);
        WD_MD5_STEP(WD_I, c, d, a, b, x[6] + 0xa3014314u, 15);
        WD_MD5_STEP(WD_I, b, c, d, a, x[13] + 0x4e0811a1u, 21);
        WD_MD5_STEP(WD_I, a, b, c, d, x[4] + 0xf7537e82u, 6);
        WD_MD5_STEP(WD_I, d, a, b, c, x[11] + 0xbd3af235u, 10);
        WD_MD5_STEP(WD_I, c, d, a, b, x[2] + 0x2ad7d2bbu, 15);
        WD_MD5_STEP(WD_I, b, c, d, a, x[9] + 0xeb86d391u, 21);

#undef WD_MD5_STEP
#undef WD_F
#undef WD_G
#undef WD_H
#undef WD_I

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state_[0] = a;
    state_[1] = b;
    state_[2] = c;
    state_[3] = d;
}
