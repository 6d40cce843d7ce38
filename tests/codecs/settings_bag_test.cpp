/*
 * Tests SettingsBag, a list of named PropertyValue entries, and the digest that seals one. Names
 * match without regard to letter case but keep their spelling. Contents writes the entries in
 * order to a byte form that SetContents reads back, and SetContents refuses malformed bytes
 * without touching the bag. PropertyValue holds an empty, text, int16 or boolean value and
 * converts between them. WriteSettingsDigest stores an MD5 over the bag's bytes, which
 * SettingsDigestMatches checks after a reload.
 */
#include "settings_bag.h"

#include "md5.h"
#include "settings_digest.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) {
        bytes += static_cast<char>(v);
    }
    return bytes;
}

// One entry of each kind plus edge values: text with a zero byte and bytes above 0x7F, both
// booleans, the int16 minimum and maximum, an empty value and an empty name.
SettingsBag SampleBag() {
    SettingsBag bag;
    bag.WriteProperty("Title", std::string("\x01\x00\x80\xFF tail", 8));
    bag.WriteProperty("PrintFlag", true);
    bag.WriteProperty("Protect", false);
    bag.WriteProperty("Count", std::int16_t{-32768});
    bag.WriteProperty("mAx", std::int16_t{32767});
    bag.WriteProperty("Nothing", PropertyValue());
    bag.WriteProperty("", "unnamed");
    return bag;
}

TEST(SettingsBag, NamesIgnoreLetterCase) {
    SettingsBag bag;
    bag.WriteProperty("Load", "1");
    bag.WriteProperty("LoadValue", "page.html");
    EXPECT_EQ(bag.ReadProperty("LOAD").asText(), "1");
    EXPECT_EQ(bag.ReadProperty("load").asText(), "1");
    EXPECT_EQ(bag.ReadProperty("LOADVALUE").asText(), "page.html");
    EXPECT_TRUE(bag.Contains("loadvalue"));
    // A trailing space makes a different name; only letter case is ignored.
    EXPECT_FALSE(bag.Contains("Load "));

    bag.WriteProperty("LOAD", "2"); // the same entry, not a second one
    // Still two entries: writing LOAD replaced the value of Load.
    EXPECT_EQ(bag.size(), 2u);
    EXPECT_EQ(bag.ReadProperty("Load").asText(), "2");
}

TEST(SettingsBag, MissingNamesGiveEmptyOrTheDefault) {
    SettingsBag bag;
    // A missing name reads as an empty value, so "", 0 and false; the second argument of
    // ReadProperty is returned only when the name is absent.
    const PropertyValue missing = bag.ReadProperty("Nope");
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(missing.asText(), "");
    EXPECT_EQ(missing.asInt(), 0);
    EXPECT_FALSE(missing.asBool());
    EXPECT_EQ(bag.ReadProperty("Nope", "fallback").asText(), "fallback");
    EXPECT_EQ(bag.ReadProperty("Nope", std::int16_t{7}).asInt(), 7);
    bag.WriteProperty("Here", "x");
    EXPECT_EQ(bag.ReadProperty("HERE", "fallback").asText(), "x");
}

TEST(SettingsBag, ContentsRoundTripKeepsNamesKindsAndValues) {
    const SettingsBag original = SampleBag();
    SettingsBag copy;
    ASSERT_TRUE(copy.SetContents(original.Contents()));
    EXPECT_EQ(copy.Contents(), original.Contents()); // names keep their spelling, entries their order
    EXPECT_EQ(copy.size(), original.size());
    // Reading mAx as MAX and the empty name as a key shows every entry comes back with its kind
    // and value.
    for (const char* name : {"Title", "PrintFlag", "Protect", "Count", "MAX", "Nothing", ""}) {
        EXPECT_EQ(copy.ReadProperty(name), original.ReadProperty(name)) << name;
    }
    EXPECT_EQ(copy.ReadProperty("title").asText(), std::string("\x01\x00\x80\xFF tail", 8));
    EXPECT_EQ(copy.ReadProperty("Count").kind(), PropertyValue::Kind::Int16);
    EXPECT_EQ(copy.ReadProperty("Count").asInt(), -32768);
    EXPECT_EQ(copy.ReadProperty("PrintFlag").kind(), PropertyValue::Kind::Boolean);
    EXPECT_TRUE(copy.ReadProperty("Nothing").isEmpty());
    // An entry holding an empty value still exists.
    EXPECT_TRUE(copy.Contains("Nothing"));

    std::string all = AllByteValues();
    SettingsBag every;
    every.WriteProperty("Bytes", all);
    SettingsBag back;
    ASSERT_TRUE(back.SetContents(every.Contents()));
    EXPECT_EQ(back.ReadProperty("Bytes").asText(), all);

    // The bytes of an empty bag replace a filled bag, leaving no entries.
    SettingsBag empty;
    ASSERT_TRUE(back.SetContents(empty.Contents()));
    EXPECT_EQ(back.size(), 0u);
}

// Per the labels: magic, version 1 and a 4-byte little-endian count; then each entry has a 4-byte
// name length, the name, a kind byte (0 empty, 1 text, 2 int16, 3 bool) and its payload: text as
// 4-byte length plus bytes, int16 low byte first (-2 is FE FF), bool as one byte.
TEST(SettingsBag, ByteFormAsDocumented) {
    SettingsBag bag;
    bag.WriteProperty("Ab", std::string("x\0", 2));
    bag.WriteProperty("N", std::int16_t{-2});
    bag.WriteProperty("F", true);
    bag.WriteProperty("E", PropertyValue());
    EXPECT_EQ(bag.Contents(), Bytes({'W', 'D', 'S', 'B', 1,   4,   0,    0,    0, // magic, version, count
                                     2,   0,   0,   0,   'A', 'b', 1,    2,    0, 0, 0, 'x', 0, // text
                                     1,   0,   0,   0,   'N', 2,   0xFE, 0xFF,                  // int16
                                     1,   0,   0,   0,   'F', 3,   1,                           // bool
                                     1,   0,   0,   0,   'E', 0}));                             // empty
}

// Each bad input must make SetContents return false and leave the bag's bytes as they were, so a
// failed read never half-applies.
TEST(SettingsBag, RejectsBytesThatAreNoBagAndStaysUnchanged) {
    const std::string valid = SampleBag().Contents();
    const std::string header = Bytes({'W', 'D', 'S', 'B', 1});
    // Covers a wrong header, a count above the entries present, lengths past the end, kind byte 4,
    // a bool byte other than 0 or 1, a cut int16, a byte after the last entry, and two names equal
    // but for case.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"wrong magic", "WDSX" + valid.substr(4)},
        {"wrong version", "WDSB" + Bytes({2}) + valid.substr(5)},
        {"trailing byte", valid + Bytes({0})},
        {"count past the end", header + Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"count one too many", header + Bytes({2, 0, 0, 0, 1, 0, 0, 0, 'a', 0})},
        {"name past the end", header + Bytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0})},
        {"text past the end", header + Bytes({1, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 9, 0, 0, 0, 'x'})},
        {"unknown kind", header + Bytes({1, 0, 0, 0, 1, 0, 0, 0, 'a', 4})},
        {"bool byte 2", header + Bytes({1, 0, 0, 0, 1, 0, 0, 0, 'a', 3, 2})},
        {"int16 cut", header + Bytes({1, 0, 0, 0, 1, 0, 0, 0, 'a', 2, 1})},
        {"duplicate name", header + Bytes({2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 'A', 0})},
    };
    SettingsBag bag;
    bag.WriteProperty("Keep", "me");
    const std::string before = bag.Contents();
    for (const auto& [what, bytes] : cases) {
        EXPECT_FALSE(bag.SetContents(bytes)) << what;
        EXPECT_EQ(bag.Contents(), before) << what;
    }
    // Every strict prefix of a valid form, down to empty, is refused too.
    for (std::size_t cut = 0; cut < valid.size(); ++cut) {
        EXPECT_FALSE(bag.SetContents(std::string_view(valid).substr(0, cut))) << "cut at " << cut;
    }
    EXPECT_EQ(bag.Contents(), before);
}

// asInt reads decimal text, allowing surrounding spaces, and gives 0 for other text; asBool is
// true for a nonzero number and for True or TRUE; the value true converts to -1 and the text True.
TEST(PropertyValue, Conversions) {
    struct Case {
        PropertyValue value;
        std::string text;
        std::int32_t number;
        bool flag;
    };
    const Case cases[] = {
        {PropertyValue(), "", 0, false},
        {PropertyValue("hello"), "hello", 0, false},
        {PropertyValue("42"), "42", 42, true},
        {PropertyValue(" -7 "), " -7 ", -7, true},
        {PropertyValue("0"), "0", 0, false},
        {PropertyValue("12abc"), "12abc", 0, false},
        {PropertyValue("True"), "True", 0, true},
        {PropertyValue("TRUE"), "TRUE", 0, true},
        {PropertyValue("-1"), "-1", -1, true},
        {PropertyValue("False"), "False", 0, false},
        {PropertyValue(std::int16_t{-300}), "-300", -300, true},
        {PropertyValue(std::int16_t{0}), "0", 0, false},
        {PropertyValue(true), "True", -1, true},
        {PropertyValue(false), "False", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.asText(), c.text) << c.text;
        EXPECT_EQ(c.value.asInt(), c.number) << c.text;
        EXPECT_EQ(c.value.asBool(), c.flag) << c.text;
    }
    EXPECT_NE(PropertyValue("1"), PropertyValue(std::int16_t{1})); // kinds differ
}

// Remove matches in any case and returns false once the entry is gone; the rest serialize and
// reload unchanged.
TEST(SettingsBag, RemoveTakesOutOneEntryByNameInAnyCase) {
    SettingsBag bag = SampleBag();
    const std::size_t before = bag.size();
    EXPECT_TRUE(bag.Remove("printflag"));
    EXPECT_FALSE(bag.Remove("PrintFlag"));
    EXPECT_FALSE(bag.Contains("PrintFlag"));
    EXPECT_EQ(bag.size(), before - 1);
    SettingsBag rebuilt;
    ASSERT_TRUE(rebuilt.SetContents(bag.Contents()));
    EXPECT_EQ(rebuilt.ReadProperty("Count").asInt(), -32768); // the others keep their order and values
    EXPECT_EQ(rebuilt.Contents(), bag.Contents());
}

// The digest covers every other entry: it survives the bytes' round trip, and any change of a value,
// a name or the digest itself, or its absence, shows.
TEST(SettingsDigest, MatchesOnlyTheSettingsItWasWrittenOver) {
    SettingsBag bag = SampleBag();
    const std::string unsealed = bag.Contents();
    WriteSettingsDigest(bag);
    // The stored digest is the upper-case MD5 hex of the bag's bytes taken before the digest entry
    // was added.
    EXPECT_EQ(bag.ReadProperty(kSettingsDigestName).asText(), md5().DigestStrToHexStr(unsealed));
    SettingsBag read;
    ASSERT_TRUE(read.SetContents(bag.Contents()));
    EXPECT_TRUE(SettingsDigestMatches(read));

    // Each change works on its own copy of the reloaded bag, so no change carries into the next.
    const struct {
        const char* what;
        void (*change)(SettingsBag&);
    } changes[] = {
        {"a value", [](SettingsBag& b) { b.WriteProperty("Protect", true); }},
        {"a kind", [](SettingsBag& b) { b.WriteProperty("Count", "-32768"); }},
        {"a name", [](SettingsBag& b) { b.Remove("mAx"), b.WriteProperty("mAy", std::int16_t{32767}); }},
        {"an entry more", [](SettingsBag& b) { b.WriteProperty("Extra", "x"); }},
        {"the digest", [](SettingsBag& b) { b.WriteProperty(kSettingsDigestName, std::string(32, '0')); }},
        {"no digest", [](SettingsBag& b) { b.Remove(kSettingsDigestName); }},
        {"a digest of another kind", [](SettingsBag& b) { b.WriteProperty(kSettingsDigestName, true); }},
    };
    for (const auto& c : changes) {
        SettingsBag changed = read;
        c.change(changed);
        EXPECT_FALSE(SettingsDigestMatches(changed)) << c.what;
    }
    // A bag with no entries has no digest and does not match.
    EXPECT_FALSE(SettingsDigestMatches(SettingsBag()));
}

} // namespace
