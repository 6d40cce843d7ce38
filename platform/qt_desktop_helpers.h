#pragma once
// The pure parts of the Qt desktop: filter conversion, path trimming, starting places.
#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <string>

namespace platform::detail {

// "Name (*.ext)|*.ext|Other (*.x)|*.x" -> {"Name (*.ext)", "Other (*.x)"}: one Qt filter per pair.
// Patterns separated by ";" become Qt's spaces; "*.*" matches every file, also names without a dot.
QStringList ToQtFilters(const QString& filter);
// The 1-based index of the chosen Qt filter in the list, or 0 when it is not there.
int FilterIndexOf(const QStringList& filters, const QString& chosen);
// Text lines of a message: CR LF (and a lone CR) become the line breaks Qt shows.
QString ToDisplayLines(const QString& text);
// A chosen folder without trailing "/", the root kept.
QString TrimFolder(const QString& folder);

// The file system's bytes of a path that a Qt dialog gave back. Qt shows a name that is not UTF-8
// with replacement characters, and that text names no file; each such part of the path is looked up
// in its folder among the names that show the same, so the chosen folder or file is the one found.
std::string ExactPath(const QString& chosen);
// The width a window needs for its title bar to show `title` whole: the title in a bold font at
// least as large as the usual title-bar fonts, and room for the window manager's icon and buttons.
int TitleBarWidth(const QString& title, const QFont& font);

struct StartingPlace {
    QString folder; // empty: the dialog's own default
    QString file;   // the name to preselect, without folder
};
// The address handed to the desktop's opener, always with a scheme so that it can never be read as
// an option: one that names an existing file or folder (absolute, or from `workingFolder`) opens
// that, one with a scheme stays as it is, any other is a web address ("http://" put before it).
// Invalid when nothing sensible is left ("", blanks).
QUrl OpenerUrl(const QString& address, const QString& workingFolder);

// A file name with a folder starts there; otherwise the initial folder does, with the bare name.
StartingPlace StartingPlaceOf(const QString& fileName, const QString& initDir);

} // namespace platform::detail
