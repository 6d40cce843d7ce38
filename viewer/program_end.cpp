/*
 * Ends the process with _Exit after flushing all C streams, unless a hook kept in a function-local
 * static takes its place.
 */
#include "program_end.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace viewer {
namespace {

std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}

} // namespace

void EndProgram() {
    if (Hook()) {
        Hook()();
        return;
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

void SetEndProgramHook(std::function<void()> hook) {
    Hook() = std::move(hook);
}

} // namespace viewer
