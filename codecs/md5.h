#pragma once
// MD5 message digest (RFC 1321) over bytes, handed back as 32 upper-case hexadecimal digits.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class md5 final {
public:
    md5();

    std::string RegisterA() const; // state words as signed decimal text
    std::string RegisterB() const;
    std::string RegisterC() const;
    std::string RegisterD() const;

    // Throws std::system_error when the file cannot be opened or read.
    std::string DigestFileToHexStr(const std::string& FileName);
    std::string DigestStrToHexStr(std::string_view SourceString);
    std::string GetValues() const;
    void MD5Init();
    void MD5Final();
    void MD5Update(std::int64_t InputLen, const std::uint8_t* InputBuffer);
    std::uint32_t LongLeftRotate(std::uint32_t& value, std::int32_t& bits);

private:
    static std::string WordToHex(std::uint32_t word);
    void Transform(const std::uint8_t* blocks, std::size_t count);

    std::uint32_t state_[4];
    std::uint64_t byteCount_ = 0;
    std::array<std::uint8_t, 64> buffer_{};
};
