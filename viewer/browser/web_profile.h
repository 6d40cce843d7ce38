#pragma once
// The one browser profile of the process: off the record, with the "res" scheme handler installed.
class QWebEngineProfile;

namespace browser {

// Registers the "res" scheme with the browser engine; must run before the application object exists.
void RegisterResScheme();

// Created on first use, owned by the application object.
QWebEngineProfile* SharedProfile();

} // namespace browser
