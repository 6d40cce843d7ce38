#pragma once
// The digest an e-book's settings carry of themselves, so that a damaged package is told apart from
// a readable one: the build writes it as the last setting, the e-book checks it before it trusts any
// setting (a changed byte could otherwise turn a protected book into an open one). It guards against
// damage, not against a deliberate change.
#include "settings_bag.h"

inline constexpr char kSettingsDigestName[] = "SettingsDigest";

// The MD5 digest (32 upper-case hexadecimal digits) of the bag's contents without its digest entry.
std::string SettingsDigestOf(const SettingsBag& bag);
// Writes the digest of everything the bag holds so far; the last write into the bag.
void WriteSettingsDigest(SettingsBag& bag);
// True when the bag holds a digest text that matches everything else it holds.
bool SettingsDigestMatches(const SettingsBag& bag);
