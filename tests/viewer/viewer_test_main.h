#pragma once
// How often the program would have ended since the test run began.
namespace viewertest {
int& ProgramEnds();
}
