/*
 * Hashes the byte form of a copy of the bag with its digest entry removed, so the stored digest
 * never feeds its own hash.
 */
#include "settings_digest.h"

#include "md5.h"

std::string SettingsDigestOf(const SettingsBag& bag) {
    SettingsBag rest = bag;
    rest.Remove(kSettingsDigestName);
    return md5().DigestStrToHexStr(rest.Contents());
}

void WriteSettingsDigest(SettingsBag& bag) {
    bag.WriteProperty(kSettingsDigestName, SettingsDigestOf(bag));
}

// A missing or non-text digest gives false.
bool SettingsDigestMatches(const SettingsBag& bag) {
    const PropertyValue stored = bag.ReadProperty(kSettingsDigestName);
    return stored.kind() == PropertyValue::Kind::Text && stored.asText() == SettingsDigestOf(bag);
}
