#pragma once
// The builder's module of shared state and small routines: the content folder, the listing and
// resource helpers the build uses, the build's working copies, its date texts and version.
#include <QDate>
#include <QLocale>
#include <cstdint>
#include <string>

class md5;

namespace ModMain {

// The content folder; set by the folder choosers and by opening a project, read by the build.
extern std::string ProjectFolder;

// True when a listing of the path (a file name or a pattern with "*" and "?") finds an ordinary file.
bool FileFound(const std::string& path);
// The text with "/" appended unless it ends in one; the empty text gives "/".
std::string AddBackslash(const std::string& text);
// Stores the text as resource "CUSTOM" 101, language 1033, of the executable: 1 on success, 0 on failure
// (with the reason in `error` when one is given).
std::int32_t WriteCustomResource(const std::string& path, const std::string& data, std::string* error = nullptr);

// What the build took from the window at its 25 per cent step; kept until the next build.
struct BuildCopies {
    std::string title;
    std::string author;
    std::string indexPage;
    std::string outputFileName;
    QDate buildDate;
};
extern BuildCopies WorkingCopies;

// "DD/MMM/YY": two-digit day, the locale's date separator, its abbreviated month name, the separator
// and the last two digits of the year.
std::string BuildDateText(QDate date, const QLocale& locale = QLocale::system());
// Reads a BuildDateText back; the two-digit year lands within 50 years of `today`. A text this locale
// cannot read back (month names outside the code page or alike) gives `today`.
QDate ReadBuildDateText(const std::string& text, QDate today, const QLocale& locale = QLocale::system());
// The separator the locale's short date form uses between its fields ("/" when it shows none).
std::string DateSeparator(const QLocale& locale);
// The date in the locale's default short date form.
std::string ShortDateText(QDate date, const QLocale& locale = QLocale::system());

// The builder's own version, "major.minor.revision".
std::string BuilderVersion();

// The digest object the main window keeps for the password, made on first use.
md5& PasswordDigest();

} // namespace ModMain
