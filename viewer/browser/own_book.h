#pragma once
// The one e-book whose resources the "res" scheme serves: the running program's own file. Pages of
// one e-book must not read another e-book (a protected one would lose its password prompt).
#include <QByteArray>
#include <QString>
#include <string>

namespace browser {

// The e-book whose resources are served; the running program's own file until set.
void SetOwnBook(const std::string& executablePath);
// True when `executablePath` names the own book's file, also through another path to it.
bool IsOwnBook(const std::string& executablePath);

// The plain page that answers an address this e-book does not hold; `name` is what was asked for.
QByteArray MissingPage(const QString& name);

} // namespace browser
