/*
 * Converts between the Windows-style values the desktop dialogs are given and what Qt's dialogs
 * take and give back. This covers "|"-separated filter lists, 1-based filter indexes, line breaks,
 * and a file name split into a starting folder and file. ExactPath maps a path the dialog returned
 * back to the bytes of the file system. TitleBarWidth and OpenerUrl size message boxes and prepare
 * addresses for the desktop opener.
 */
#include "qt_desktop_helpers.h"

#include "qt_text.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace platform::detail {

// Example: "Text (*.txt;*.md)|*.txt;*.md|All|*.*" gives {"Text (*.txt *.md)", "All (*)"}. An empty
// filter gives an empty list.
QStringList ToQtFilters(const QString& filter) {
    QStringList filters;
    if (filter.isEmpty())
        return filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // With an odd number of parts, the last description has no pattern and gets "*".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString pattern = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        QStringList patterns;
        for (const QString& one : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = one.trimmed();
            if (trimmed.isEmpty())
                continue;
            patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
        }
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        const QString qtPatterns = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        // Qt reads the patterns from the last parentheses: a description that already shows its
        // patterns keeps its words, with the patterns in Qt's form.
        const QString shown = QLatin1Char('(') + pattern + QLatin1Char(')');
        QString entry;
        // Only a description ending in exactly the raw pattern text has it replaced. "Text
        // (*.txt)" with patterns "*.txt;*.md" becomes "Text (*.txt) (*.txt *.md)".
        if (!pattern.isEmpty() && description.endsWith(shown))
            entry = description.left(description.size() - shown.size()) + qtPatterns;
        else if (description.isEmpty())
            entry = qtPatterns;
        else
            entry = description + QLatin1Char(' ') + qtPatterns;
        filters << entry;
    }
    return filters;
}

// The result is 1-based to match a dialog's filter index, and 0 means not found.
int FilterIndexOf(const QStringList& filters, const QString& chosen) {
    const qsizetype index = filters.indexOf(chosen);
    return index < 0 ? 0 : static_cast<int>(index + 1);
}

QString ToDisplayLines(const QString& text) {
    QString lines = text;
    // CR LF must go before the lone CR, or each CR LF would become two line breaks.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

// A leading "/" splits into an empty first part, so absolute paths keep their root. Each part
// containing a replacement character is first tried as its UTF-8 bytes. Only if those name nothing
// is the folder built so far listed, or "." for a relative first part.
std::string ExactPath(const QString& chosen) {
    std::string exact;
    const QStringList parts = chosen.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            exact += '/';
        const QString& part = parts[i];
        std::string bytes = ToPath(part);
        if (part.contains(QChar::ReplacementCharacter)) {
            const std::string folder = exact.empty() ? std::string(".") : exact;
            struct stat info {};
            if (::lstat((exact + bytes).c_str(), &info) != 0) {
                if (DIR* listing = ::opendir(folder.c_str())) {
                    while (const dirent* entry = ::readdir(listing)) {
                        // The first listed entry that decodes to the same text wins. If none does,
                        // the UTF-8 bytes are kept.
                        if (QString::fromUtf8(entry->d_name) == part) {
                            bytes = entry->d_name;
                            break;
                        }
                    }
                    ::closedir(listing);
                }
            }
        }
        exact += bytes;
    }
    return exact;
}

// "/a//" gives "/a", and "/" alone stays "/".
QString TrimFolder(const QString& folder) {
    QString trimmed = folder;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed;
}

int TitleBarWidth(const QString& title, const QFont& font) {
    QFont titleFont = font;
    titleFont.setBold(true);
    // Only point-sized fonts are raised. A font sized in pixels reports no point size and keeps
    // its size.
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(std::max(titleFont.pointSizeF(), 11.0));
    constexpr int IconButtonsAndEdges = 160;
    return QFontMetrics(titleFont).horizontalAdvance(title) + IconButtonsAndEdges;
}

QUrl OpenerUrl(const QString& address, const QString& workingFolder) {
    const QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    // A relative text is resolved against `workingFolder`. An existing path there wins over any
    // URL reading, so "notes.txt" opens as a file URL when it exists.
    const QString local = QDir(workingFolder).absoluteFilePath(text);
    if (QFileInfo::exists(local))
        return QUrl::fromLocalFile(QDir::cleanPath(local));
    // Qt's reading of typed addresses: "example.com:8080" is a host and port, not a scheme, and a
    // text without a scheme gets "http://".
    const QUrl url = QUrl::fromUserInput(text);
    // A text that Qt leaves without a scheme is rejected.
    if (!url.isValid() || url.scheme().isEmpty())
        return {};
    return url;
}

// "/a/b.txt" gives {"/a", "b.txt"}, "/b.txt" gives {"/", "b.txt"}, and "b.txt" gives {initDir,
// "b.txt"}.
StartingPlace StartingPlaceOf(const QString& fileName, const QString& initDir) {
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        return {slash == 0 ? QStringLiteral("/") : fileName.left(slash), fileName.mid(slash + 1)};
    return {initDir, fileName};
}

} // namespace platform::detail
