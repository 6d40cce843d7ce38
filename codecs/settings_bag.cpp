/*
 * Implements typed values and a bag of named values kept in write order, plus the bag's
 * little-endian byte form. Every lookup scans the vector with SameName, and WriteProperty
 * overwrites a match, so each name appears at most once under ASCII case folding. Contents writes
 * the magic text, a version byte, an entry count, then for each entry a length-prefixed name, a
 * kind byte and a value of that kind. SetContents reads the same layout through Reader, builds a
 * separate vector, and puts it in place only after every byte has been read without error.
 */
#include "settings_bag.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace {

// Byte form: magic, version, entry count, then per entry name, kind and value (see docs/formats.md).
constexpr std::string_view kMagic = "WDSB";
constexpr unsigned char kVersion = 1;

// These byte values are stored in the byte form, so renumbering them makes existing bytes
// unreadable.
enum class KindByte : unsigned char { Empty = 0, Text = 1, Int16 = 2, Boolean = 3 };

// Only A–Z are folded; all other bytes pass unchanged, so non-ASCII letters of different case stay
// different names.
char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// "Title" matches "TITLE"; "Title " does not match "Title" because the lengths differ.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

// SetContents uses this as the duplicate-name key, so it must fold exactly as SameName compares.
std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = FoldCase(c);
    }
    return folded;
}

// Only spaces and tabs are stripped, at both ends; line ends stay.
std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// A leading '+' is removed by hand because from_chars does not accept one. For example, " +42\t"
// gives 42, while "12abc", an empty text and "3000000000" (out of int32 range) all give nullopt.
std::optional<std::int32_t> ParseDecimal(std::string_view text) {
    text = TrimSpaces(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Writes the value little-endian, so 300 becomes 2C 01 00 00. Sizes above the 32-bit range throw,
// so Contents can throw rather than write a shortened length.
void PutU32(std::string& out, std::size_t value) {
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("settings bag entry too long");
    }
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xffu);
    }
}

// Reads the byte form front to back; every length is checked against what is left.
class Reader final {
public:
    // Holds only a view, so the caller's bytes must outlive the reader.
    explicit Reader(std::string_view bytes) : rest_(bytes) {}

    std::size_t left() const { return rest_.size(); }

    // A take that is too long consumes nothing and leaves out untouched.
    bool Take(std::size_t count, std::string_view& out) {
        if (count > rest_.size()) {
            return false;
        }
        out = rest_.substr(0, count);
        rest_.remove_prefix(count);
        return true;
    }
    bool Byte(unsigned char& out) {
        std::string_view b;
        if (!Take(1, b)) {
            return false;
        }
        out = static_cast<unsigned char>(b[0]);
        return true;
    }
    // Reads little-endian, the reverse of PutU32: 2C 01 00 00 gives 300.
    bool U32(std::uint32_t& out) {
        std::string_view b;
        if (!Take(4, b)) {
            return false;
        }
        out = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            out |= std::uint32_t{static_cast<unsigned char>(b[i])} << (8 * i);
        }
        return true;
    }

private:
    std::string_view rest_;
};

} // namespace

// The case numbers are v_'s alternative positions (monostate, string, int16_t, bool), so
// reordering the variant breaks this mapping.
PropertyValue::Kind PropertyValue::kind() const {
    switch (v_.index()) {
    case 1:
        return Kind::Text;
    case 2:
        return Kind::Int16;
    case 3:
        return Kind::Boolean;
    default:
        return Kind::Empty;
    }
}

std::string PropertyValue::asText() const {
    switch (kind()) {
    case Kind::Text:
        return std::get<std::string>(v_);
    case Kind::Int16:
        return std::to_string(std::get<std::int16_t>(v_));
    case Kind::Boolean:
        return std::get<bool>(v_) ? "True" : "False";
    case Kind::Empty:
        break;
    }
    return {};
}

// Text " 70000 " gives 70000, beyond the Int16 range, because the result is 32-bit. Text "abc"
// gives 0, and true gives -1.
std::int32_t PropertyValue::asInt() const {
    switch (kind()) {
    case Kind::Text:
        return ParseDecimal(std::get<std::string>(v_)).value_or(0);
    case Kind::Int16:
        return std::get<std::int16_t>(v_);
    case Kind::Boolean:
        return std::get<bool>(v_) ? -1 : 0;
    case Kind::Empty:
        break;
    }
    return 0;
}

// Text "TRUE" is true by name, "-1" is true through asInt, and "yes" is false because it parses to
// 0.
bool PropertyValue::asBool() const {
    if (kind() == Kind::Boolean) {
        return std::get<bool>(v_);
    }
    if (kind() == Kind::Text && SameName(TrimSpaces(std::get<std::string>(v_)), "true")) {
        return true;
    }
    return asInt() != 0;
}

// A match keeps its position and its first spelling of the name; only new names are appended.
void SettingsBag::WriteProperty(std::string_view name, PropertyValue value) {
    for (Entry& entry : entries_) {
        if (SameName(entry.name, name)) {
            entry.value = std::move(value);
            return;
        }
    }
    entries_.push_back(Entry{std::string(name), std::move(value)});
}

// A missing name and a stored Empty value give the same result; Contains tells them apart.
PropertyValue SettingsBag::ReadProperty(std::string_view name) const {
    return ReadProperty(name, PropertyValue());
}

PropertyValue SettingsBag::ReadProperty(std::string_view name, PropertyValue defaultValue) const {
    for (const Entry& entry : entries_) {
        if (SameName(entry.name, name)) {
            return entry.value;
        }
    }
    return defaultValue;
}

bool SettingsBag::Contains(std::string_view name) const {
    for (const Entry& entry : entries_) {
        if (SameName(entry.name, name)) {
            return true;
        }
    }
    return false;
}

bool SettingsBag::Remove(std::string_view name) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (SameName(it->name, name)) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

// A bag holding only "A" = 17 as Int16 gives 17 bytes: magic (4), 01, 01 00 00 00, 01 00 00 00,
// 'A', 02, 11 00.
std::string SettingsBag::Contents() const {
    std::string out(kMagic);
    out += static_cast<char>(kVersion);
    PutU32(out, entries_.size());
    for (const Entry& entry : entries_) {
        PutU32(out, entry.name.size());
        out += entry.name;
        switch (entry.value.kind()) {
        case PropertyValue::Kind::Empty:
            out += static_cast<char>(KindByte::Empty);
            break;
        case PropertyValue::Kind::Text: {
            const std::string text = entry.value.asText();
            out += static_cast<char>(KindByte::Text);
            PutU32(out, text.size());
            out += text;
            break;
        }
        case PropertyValue::Kind::Int16: {
            // The cast to uint16_t keeps the two's-complement bits, so -2 is written as FE FF.
            const auto number = static_cast<std::uint16_t>(entry.value.asInt());
            out += static_cast<char>(KindByte::Int16);
            out += static_cast<char>(number & 0xffu);
            out += static_cast<char>(number >> 8);
            break;
        }
        case PropertyValue::Kind::Boolean:
            out += static_cast<char>(KindByte::Boolean);
            // Always 0 or 1, which is exactly what SetContents accepts.
            out += static_cast<char>(entry.value.asBool() ? 1 : 0);
            break;
        }
    }
    return out;
}

// Every failure returns before entries_ is assigned, so a rejected input leaves the bag as it was.
bool SettingsBag::SetContents(std::string_view bytes) {
    Reader reader(bytes);
    std::string_view magic;
    unsigned char version = 0;
    std::uint32_t count = 0;
    if (!reader.Take(kMagic.size(), magic) || magic != kMagic || !reader.Byte(version) ||
        version != kVersion || !reader.U32(count)) {
        return false;
    }
    // Each entry takes at least a name length and a kind byte: a larger count cannot be true.
    constexpr std::size_t kSmallestEntry = 5;
    // This runs before reserve, so a huge count from a short input is refused rather than
    // allocated. With 10 bytes left, at most 2 entries can pass.
    if (count > reader.left() / kSmallestEntry) {
        return false;
    }
    std::vector<Entry> parsed;
    parsed.reserve(count);
    std::unordered_set<std::string> seen;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t nameLength = 0;
        std::string_view name;
        unsigned char kind = 0;
        if (!reader.U32(nameLength) || !reader.Take(nameLength, name) || !reader.Byte(kind)) {
            return false;
        }
        // Names that differ only in case are refused, because a lookup would only ever reach the
        // first of them.
        if (!seen.insert(FoldedName(name)).second) {
            return false;
        }
        PropertyValue value;
        // Kind bytes 4–255 reach the default branch and fail.
        switch (static_cast<KindByte>(kind)) {
        case KindByte::Empty:
            break;
        case KindByte::Text: {
            std::uint32_t textLength = 0;
            std::string_view text;
            if (!reader.U32(textLength) || !reader.Take(textLength, text)) {
                return false;
            }
            value = PropertyValue(std::string(text));
            break;
        }
        case KindByte::Int16: {
            std::string_view b;
            if (!reader.Take(2, b)) {
                return false;
            }
            // The two bytes are joined little-endian and then read as signed: FE FF gives 0xFFFE,
            // which is -2.
            const auto raw = static_cast<std::uint16_t>(static_cast<unsigned char>(b[0]) |
                                                        (static_cast<unsigned char>(b[1]) << 8));
            value = PropertyValue(static_cast<std::int16_t>(raw));
            break;
        }
        case KindByte::Boolean: {
            unsigned char flag = 0;
            // Any flag other than 0 or 1 is refused, so every accepted input writes back to the
            // same bytes.
            if (!reader.Byte(flag) || flag > 1) {
                return false;
            }
            value = PropertyValue(flag == 1);
            break;
        }
        default:
            return false;
        }
        parsed.push_back(Entry{std::string(name), std::move(value)});
    }
    // Bytes left over after the last entry make the whole input invalid.
    if (reader.left() != 0) {
        return false;
    }
    entries_ = std::move(parsed);
    return true;
}
