#pragma once
// The content type a resource is served with, chosen by the extension of its name.
#include <QByteArray>
#include <string_view>

namespace browser {

// "application/octet-stream" for a name without a known extension. Letter case is ignored.
QByteArray ContentTypeForName(std::string_view name);

} // namespace browser
