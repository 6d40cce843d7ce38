/*
 * Holds the builder's shared state and its small routines. ProjectFolder and WorkingCopies are
 * globals that one part of the builder sets and the build reads. The resource writer wraps a
 * begin, update and end sequence in which every exit ends the update. The date routines write
 * "day, separator, month abbreviation, separator, year" in the locale's separator and read that
 * text back, so both must use the same locale. PasswordDigest hands out one lazily made object for
 * the whole program.
 */
#include "modmain.h"

#include "dir_listing.h"
#include "exe_resources.h"
#include "md5.h"
#include "qt_text.h"

#include <memory>

namespace ModMain {

std::string ProjectFolder;
BuildCopies WorkingCopies;

// True when the listing returns any entry at all.
bool FileFound(const std::string& path) {
    return !platform::ListFiles(path).empty();
}

std::string AddBackslash(const std::string& text) {
    if (!text.empty() && text.back() == '/')
        return text;
    return text + "/";
}

std::int32_t WriteCustomResource(const std::string& path, const std::string& data, std::string* error) {
    platform::ResourceUpdate* handle = platform::BeginUpdateResource(path, false, error);
    if (!handle)
        return 0;
    if (!platform::UpdateResource(handle, platform::ResId::Text("CUSTOM"), platform::ResId::Number(101), 1033,
                                  data.data(), data.size(), error)) {
        // On the failure path the update is ended with true rather than false and without the
        // error pointer, so the reason from UpdateResource stays in error.
        platform::EndUpdateResource(handle, true);
        return 0;
    }
    return platform::EndUpdateResource(handle, false, error) ? 1 : 0;
}

namespace {

bool isFieldLetter(QChar c) {
    return c == u'd' || c == u'M' || c == u'y';
}

// Keeps only the last two digits, so 2024 gives "24" and day 5 gives "05".
std::string twoDigits(int n) {
    n %= 100;
    return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds only ASCII letters, so month names with non-ASCII letters must match in case
        // exactly.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string monthAbbreviation(int month, const QLocale& locale) {
    return platform::ToText(locale.monthName(month, QLocale::ShortFormat));
}

bool twoDigitNumber(std::string_view text, int& value) {
    if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
        return false;
    // Accepts exactly two ASCII digits, so "5/" or "+5" is refused.
    value = (text[0] - '0') * 10 + (text[1] - '0');
    return true;
}

} // namespace

// Scans the short date format, skipping the quote marks themselves, and collects everything that
// follows the first field up to the next field letter. For example, "dd.MM.yy" gives "." and
// "yyyy-MM-dd" gives "-".
std::string DateSeparator(const QLocale& locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString separator;
    bool seenField = false;
    bool inQuote = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            inQuote = !inQuote;
            continue;
        }
        if (!inQuote && isFieldLetter(c)) {
            // Repeated letters of one field, such as "dd", arrive while the separator is still
            // empty, so the scan keeps going until a later field follows real separator text.
            if (seenField && !separator.isEmpty())
                break;
            seenField = true;
            continue;
        }
        if (seenField)
            separator += c;
    }
    if (separator.isEmpty())
        return "/";
    return platform::ToText(separator);
}

std::string BuildDateText(QDate date, const QLocale& locale) {
    const std::string separator = DateSeparator(locale);
    // For 5 March 2024 with "/" and an English locale this gives "05/Mar/24".
    return twoDigits(date.day()) + separator + monthAbbreviation(date.month(), locale) + separator +
           twoDigits(date.year());
}

QDate ReadBuildDateText(const std::string& text, QDate today, const QLocale& locale) {
    const std::string separator = DateSeparator(locale);
    int day = 0;
    int year = 0;
    // Two digits at each end plus two separators; the text must be longer than this so that the
    // month is not empty. For example, "05/Mar/24" has 9 bytes against a fixed 6, which leaves 3
    // bytes of month from offset 3.
    const std::size_t fixed = 2 * 2 + 2 * separator.size();
    if (text.size() <= fixed || !twoDigitNumber(std::string_view(text).substr(0, 2), day) ||
        !twoDigitNumber(std::string_view(text).substr(text.size() - 2), year) ||
        text.compare(2, separator.size(), separator) != 0 ||
        text.compare(text.size() - 2 - separator.size(), separator.size(), separator) != 0)
        return today;
    const std::string_view monthText =
        std::string_view(text).substr(2 + separator.size(), text.size() - fixed);
    int month = 0;
    // Every month is tested rather than stopping at the first match, so an abbreviation shared by
    // two months is caught.
    for (int m = 1; m <= 12; ++m) {
        if (!equalsIgnoringAsciiCase(monthText, monthAbbreviation(m, locale)))
            continue;
        if (month != 0)
            return today; // two months share one abbreviation: not readable
        month = m;
    }
    if (month == 0)
        return today;
    // Puts the year in the range from today minus 50 to today plus 49. In 2024, "24" stays 2024,
    // and "80" first gives 2080, which is past 2073, so it becomes 1980.
    int fullYear = today.year() - today.year() % 100 + year;
    if (fullYear > today.year() + 49)
        fullYear -= 100;
    else if (fullYear < today.year() - 50)
        fullYear += 100;
    const QDate date(fullYear, month, day);
    // An impossible day such as 31 in February gives today.
    return date.isValid() ? date : today;
}

std::string ShortDateText(QDate date, const QLocale& locale) {
    return platform::ToText(locale.toString(date, QLocale::ShortFormat));
}

std::string BuilderVersion() {
    return std::to_string(WD_VERSION_MAJOR) + "." + std::to_string(WD_VERSION_MINOR) + "." +
           std::to_string(WD_VERSION_PATCH);
}

md5& PasswordDigest() {
    // Made on the first call and kept until the program ends, so every caller shares one digest
    // object.
    static std::unique_ptr<md5> digest;
    if (!digest)
        digest = std::make_unique<md5>();
    return *digest;
}

} // namespace ModMain
