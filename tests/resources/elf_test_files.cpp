/*
 * Helpers for the resource tests. They read and write whole files through streams, make temporary
 * folders with mkdtemp and capture shell commands through popen. They also write and read single
 * resources through the platform resource API, and walk a 64-bit ELF section table. The ELF walk
 * takes every header offset at face value and reads through Get, so it is meant for images whose
 * section table is intact.
 */
#include "elf_test_files.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace restest {

std::string ReadFile(const std::string& path) {
    // If the file cannot be opened, streaming its buffer extracts nothing, and the result is an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string MakeTempFolder() {
    // mkdtemp replaces the six X's in place, so pattern afterwards names the new folder. On
    // failure the test is marked failed and the unchanged pattern is returned.
    std::string pattern = testing::TempDir() + "wdres-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
    }
    return pattern;
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

RunResult RunCommand(const std::string& command) {
    RunResult result;
    // Standard error is merged into the captured output, so error messages show up in comparisons.
    // If popen fails, status stays -1.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, got);
    }
    const int raw = ::pclose(pipe);
    // A command ended by a signal reports -1, the same as a failed popen.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

bool WriteOne(const std::string& path, const platform::ResId& type, const platform::ResId& name,
              std::uint16_t language, const std::string& data) {
    platform::ResourceUpdate* h = platform::BeginUpdateResource(path, false);
    if (h == nullptr) {
        return false;
    }
    if (!platform::UpdateResource(h, type, name, language, data.data(), data.size())) {
        // If the update fails, the cycle is still ended, with the discard flag set, before false
        // is returned.
        platform::EndUpdateResource(h, true);
        return false;
    }
    return platform::EndUpdateResource(h, false);
}

std::string ReadOne(const std::string& path, const platform::ResId& type, const platform::ResId& name) {
    // An unreadable index and a missing or unreadable entry give two different marker strings, so
    // a comparison shows which step failed.
    const auto index = platform::ResourceIndex::Load(path);
    if (!index) {
        return "<no index>";
    }
    const auto entry = index->find(type, name);
    std::string bytes;
    if (!entry || !platform::ReadResource(path, *entry, bytes)) {
        return "<missing>";
    }
    return bytes;
}

std::vector<SectionView> Sections64(const std::string& image) {
    std::vector<SectionView> out;
    const auto header = Get<Elf64_Ehdr>(image, 0);
    std::vector<Elf64_Shdr> raw;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        raw.push_back(Get<Elf64_Shdr>(image, header.e_shoff + i * sizeof(Elf64_Shdr)));
    }
    // at() throws on a name table index past the entries instead of indexing beyond the vector.
    const Elf64_Shdr& names = raw.at(header.e_shstrndx);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        SectionView v;
        // The name is read as a NUL-terminated string at the name table's file offset plus
        // sh_name.
        v.name = image.c_str() + names.sh_offset + raw[i].sh_name;
        v.entryOffset = header.e_shoff + i * sizeof(Elf64_Shdr);
        v.type = raw[i].sh_type;
        v.flags = raw[i].sh_flags;
        v.offset = raw[i].sh_offset;
        v.size = raw[i].sh_size;
        out.push_back(v);
    }
    return out;
}

SectionView FindSection(const std::string& image, const std::string& name) {
    for (const SectionView& v : Sections64(image)) {
        if (v.name == name) {
            return v;
        }
    }
    // A missing section records a failure and returns a zero-filled view, so the caller can go on.
    ADD_FAILURE() << "no section " << name;
    return {};
}

} // namespace restest
