/*
 * Prints, once per process, how long it took until the first page finished loading, measured from
 * the kernel's start time for the process.
 */
#include "load_probe.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace browser {

namespace {

// The kernel's start time of this process (field 22 of /proc/self/stat, in clock ticks since boot).
double MillisecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    // The program name in parentheses may hold blanks, so fields are counted from the last ")";
    // the field after it is field 3.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    const double startTicks = std::strtod(field.c_str(), nullptr);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    // Ticks divided by the tick rate give milliseconds since boot. 500 ticks at 100 a second is
    // 5000 ms, so at 7000 ms of boot time the process has run 2000 ms.
    return nowMs - startTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace

void NoteLoadFinished(bool ok) {
    // Set before printing, so only the first finished load is noted.
    static bool noted = false;
    const char* probe = std::getenv("WD_LOAD_PROBE");
    if (noted || !probe || !*probe)
        return;
    noted = true;
    std::fprintf(stderr, "wd-load-finished %.0f %s\n", MillisecondsSinceProcessStart(), ok ? "ok" : "failed");
    std::fflush(stderr);
    if (std::strcmp(probe, "quit") == 0)
        QCoreApplication::quit();
}

} // namespace browser
