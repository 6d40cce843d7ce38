#pragma once
// The one e-book whose resources the "res" scheme serves: the running program's own file. Pages of
// one e-book must not read another e-book (a protected one would lose its password prompt). The file
// is held open from the start, so a running book keeps reading the file it started from, also after
// a rebuild puts a new file at its path.
#include <QByteArray>
#include <QString>
#include <string>

namespace browser {

// The e-book whose resources are served, named by `executablePath` in its addresses and held open from
// now on. `openFrom` is the file to hold when it is not the path itself ("/proc/self/exe" for the
// running program). Until set: the running program, by its real path.
void SetOwnBook(const std::string& executablePath, const std::string& openFrom = {});
// The path the own book's addresses name it by.
std::string OwnBookPath();
// A path that opens the held file itself, whatever the book's path names now; the book's path when
// the file could not be held.
std::string OwnBookFile();
// True when `executablePath` is the own book's path, or names the held file through another path.
bool IsOwnBook(const std::string& executablePath);

// The plain page that answers an address this e-book does not hold; `name` is what was asked for.
QByteArray MissingPage(const QString& name);

} // namespace browser
