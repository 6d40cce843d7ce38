#include "web_profile.h"

#include "res_scheme_handler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

namespace browser {

void RegisterResScheme() {
    QWebEngineUrlScheme scheme(kResScheme);
    // Path syntax: no host, so that relative links resolve against the executable's path.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Not a local scheme: a local one either may not load its own pictures and pages or, with local
    // access, may read any file: address. So its pages reach no file; they load their own pictures,
    // scripts, style sheets and media, and read their own pages by XMLHttpRequest.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QWebEngineProfile* SharedProfile() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(QCoreApplication::instance()); // no storage name: off the record
        profile->installUrlSchemeHandler(kResScheme, new ResSchemeHandler(profile));
        // Books play their sounds and videos as their pages ask, without a click first.
        profile->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        // A page, also a file: page reached from a book, reads no other local file.
        profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        // Addresses of schemes the engine does not load go out only from a reader's click or key.
        profile->settings()->setUnknownUrlSchemePolicy(
            QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
    }
    return profile;
}

} // namespace browser
