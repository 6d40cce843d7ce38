/*
 * Builds the information box's six texts from the settings package at the end of the e-book's own
 * file. ReadAboutFields opens the package into a bag and empties the whole bag when its digest
 * does not match. It then asks Field for each setting, giving the default and the decoding that
 * setting is stored with, so a missing key or a failed read gives the default.
 */
#include "about_fields.h"

#include "bag_package.h"
#include "decoder.h"
#include "settings_bag.h"
#include "settings_digest.h"
#include "text_codec.h"

#include <exception>

namespace viewer {
namespace {

// The setting's value through `decode`, or the default unchanged when the setting is missing.
template <typename Decode>
std::string Field(const SettingsBag& bag, const char* key, const std::string& fallback, Decode decode) {
    // Reading the property, taking it as text and decoding may each throw, and every such throw
    // ends in the default.
    try {
        if (!bag.Contains(key))
            return fallback;
        return decode(bag.ReadProperty(key).asText());
    } catch (const std::exception&) {
        return fallback;
    }
}

std::string Decoded(const std::string& value) {
    return BlowFish::DecodeText(value, "", false);
}
std::string AsStored(const std::string& value) {
    return value;
}
std::string Unswapped(const std::string& value) {
    return SwapNibbles(value);
}

} // namespace

AboutFields ReadAboutFields(const std::string& ownFile, const std::function<void()>& yield, int major,
                            int minor, const std::string& makerAddress) {
    // The bag stays empty when opening fails or throws, so every field takes its default.
    SettingsBag bag;
    try {
        // Settings that do not match their digest are damaged: none of them is shown.
        if (BagPackage::Open(ownFile, bag, yield) && !SettingsDigestMatches(bag))
            bag = SettingsBag();
    } catch (const std::exception&) {
    }
    AboutFields fields;
    fields.title = Field(bag, "Title", "My Ebook", Decoded);
    fields.ebookId = Field(bag, "EbookId", "EBN-0000001", Decoded);
    fields.author = Field(bag, "Author", "Ebook Author", Decoded);
    fields.date = Field(bag, "Date", "", AsStored);
    fields.comment = Field(bag, "Comment", "Visit " + makerAddress + " for more info", Unswapped);
    // With major 2 and minor 4 the default reads "2.4".
    fields.version = Field(bag, "Version", std::to_string(major) + "." + std::to_string(minor), Decoded);
    return fields;
}

} // namespace viewer
