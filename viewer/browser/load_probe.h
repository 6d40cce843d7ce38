#pragma once
// For the start-time benchmarks only. With WD_LOAD_PROBE=1 in the environment, the first finished
// page load prints "wd-load-finished <milliseconds since the process started> ok|failed" to stderr;
// WD_LOAD_PROBE=quit also quits the application after it. Without the variable it does nothing.
namespace browser {

void NoteLoadFinished(bool ok);

} // namespace browser
