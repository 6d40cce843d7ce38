#pragma once
// Serves "res" addresses from the resources of the executable they name. Qt WebEngine calls it on
// the UI thread: it only opens the file and hands over a device; the content is read later, as the
// browser pulls it.
#include "resource_index_cache.h"

#include <QWebEngineUrlSchemeHandler>

namespace browser {

inline constexpr char kResScheme[] = "res";

class ResSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit ResSchemeHandler(QObject* parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    ResourceIndexCache indexes_;
};

} // namespace browser
