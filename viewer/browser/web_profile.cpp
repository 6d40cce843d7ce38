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
    // Local: pages from the web cannot reach into files on disk through it; pages from it may load
    // their own pictures, scripts, style sheets and media, also by fetch().
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QWebEngineProfile* SharedProfile() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(QCoreApplication::instance()); // no storage name: off the record
        profile->installUrlSchemeHandler(kResScheme, new ResSchemeHandler(profile));
        // Books play their sounds and videos as their pages ask, without a click first.
        profile->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    }
    return profile;
}

} // namespace browser
