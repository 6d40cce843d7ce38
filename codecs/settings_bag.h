#pragma once
// A set of named, typed values (text, 16-bit integer, Boolean) with one byte form for every program.
// Names compare without regard to letter case (ASCII).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class PropertyValue {
public:
    enum class Kind { Empty, Text, Int16, Boolean };
    PropertyValue() = default;
    PropertyValue(std::string text) : v_(std::move(text)) {}
    PropertyValue(const char* text) : v_(std::string(text)) {}
    PropertyValue(std::int16_t number) : v_(number) {}
    PropertyValue(bool flag) : v_(flag) {}

    Kind kind() const;
    bool isEmpty() const { return kind() == Kind::Empty; }
    // Conversions as the old variant type did them: empty reads as "" and 0.
    std::string asText() const; // integers as decimal, Booleans as "True"/"False"
    std::int32_t asInt() const; // texts parsed as decimal (0 when not a number), Booleans -1/0
    bool asBool() const;        // non-zero numbers, "True"/"TRUE"/"-1" texts
    bool operator==(const PropertyValue& other) const { return v_ == other.v_; }

private:
    std::variant<std::monostate, std::string, std::int16_t, bool> v_;
};

class SettingsBag {
public:
    void WriteProperty(std::string_view name, PropertyValue value);
    PropertyValue ReadProperty(std::string_view name) const;
    PropertyValue ReadProperty(std::string_view name, PropertyValue defaultValue) const;
    bool Contains(std::string_view name) const;
    // Takes the entry of that name out of the bag; false when there is none.
    bool Remove(std::string_view name);

    std::string Contents() const;
    // Replaces every entry by those the bytes hold; false, and the bag unchanged, when they are no bag.
    bool SetContents(std::string_view bytes);

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string name;
        PropertyValue value;
    };
    std::vector<Entry> entries_; // in order of writing
};
