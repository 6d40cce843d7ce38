#pragma once
// Small helpers for tests that write resources into real programs and then run them.
#include "exe_resources.h"

#include <cstdint>
#include <string>
#include <vector>

namespace restest {

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// A fresh folder under the test's temporary folder, removed by the caller's fixture.
std::string MakeTempFolder();
void RemoveTree(const std::string& path);

// Runs a command (no shell quoting needed for our paths), gives its standard output and exit status.
struct RunResult {
    int status = -1;
    std::string output;
};
RunResult RunCommand(const std::string& command);

// Writes one resource in its own begin-update-end cycle.
bool WriteOne(const std::string& path, const platform::ResId& type, const platform::ResId& name,
              std::uint16_t language, const std::string& data);
// The bytes of the first resource of that type and name, or "<missing>".
std::string ReadOne(const std::string& path, const platform::ResId& type, const platform::ResId& name);

// Section headers of a 64-bit ELF image: where each lies and where its entry is.
struct SectionView {
    std::string name;
    std::uint64_t entryOffset = 0; // of the section header in the file
    std::uint32_t type = 0;
    std::uint64_t flags = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};
std::vector<SectionView> Sections64(const std::string& image);
SectionView FindSection(const std::string& image, const std::string& name);

template <class T> T Get(const std::string& bytes, std::size_t at) {
    T value{};
    bytes.copy(reinterpret_cast<char*>(&value), sizeof value, at);
    return value;
}
template <class T> void Set(std::string& bytes, std::size_t at, T value) {
    bytes.replace(at, sizeof value, reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace restest
