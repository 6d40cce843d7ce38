#pragma once
// Waiting on the event loop for a condition, never for a fixed time: a loaded machine is slow, not
// wrong. A wait that runs out says what it waited for.
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>

class QWidget;

namespace testsupport {

// Generous: several test programs with browsers share the machine, and a first page load there
// has been seen to take over a minute.
inline constexpr std::chrono::milliseconds kWaitDeadline{120000};

// Runs the event loop until `done` holds.
[[nodiscard]] ::testing::AssertionResult WaitFor(const std::string& what, const std::function<bool()>& done,
                                                 std::chrono::milliseconds deadline = kWaitDeadline);

// Runs `open`, which shows a modal box and returns once it is closed. `handle` runs once, inside the
// box's event loop, as soon as a visible box is the active modal widget; it must close the box. A box
// that does not show, or stays open, within the deadline is rejected so the test goes on, and the
// result says what was waited for.
[[nodiscard]] ::testing::AssertionResult WhileModalBoxShows(const std::string& what,
                                                            const std::function<void()>& open,
                                                            const std::function<void(QWidget& box)>& handle,
                                                            std::chrono::milliseconds deadline = kWaitDeadline);

} // namespace testsupport
