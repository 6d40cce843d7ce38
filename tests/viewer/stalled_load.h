#pragma once
// A load that stays in progress until the browser stops it: a local web address that takes the
// browser's request and never answers.
#include <functional>
#include <gtest/gtest.h>
#include <string>

class QWebEnginePage;

namespace viewertest {

// Starts loading the stalled address through `navigate` (the address as Windows-1252 bytes) and,
// once its request has arrived, runs `stop`. Succeeds only when `page` then reports that load as
// stopped; without a working stop it stays in progress and the wait for it runs out.
[[nodiscard]] ::testing::AssertionResult StopEndsAStalledLoad(QWebEnginePage& page,
                                                              const std::function<void(const std::string&)>& navigate,
                                                              const std::function<void()>& stop);

} // namespace viewertest
