// Builds an e-book for the benchmarks: a copy of a template with content resources (upper-case names,
// type 2110), an optional filler resource of a given size, optionally many small resources, and a
// settings package naming the home page.
#include "bag_package.h"
#include "exe_resources.h"
#include "settings_bag.h"
#include "settings_digest.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Casts through unsigned char so bytes above 127 reach toupper as valid values.
std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Stores under type 2110 with language 0, the name upper-cased whatever case the caller gave.
bool Add(platform::ResourceUpdate* update, const std::string& name, const std::string& bytes) {
    return platform::UpdateResource(update, platform::ResId::Number(2110), platform::ResId::Text(Upper(name)),
                                    0, bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <template> <out.exe> <home page> [file...] [--filler NAME BYTES] [--many COUNT BYTES]\n",
                     argv[0]);
        return 2;
    }
    const std::string out = argv[2];
    std::error_code error;
    // The error-code overload, so a failed copy is reported instead of thrown.
    std::filesystem::copy_file(argv[1], out, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "cannot copy the template: %s\n", error.message().c_str());
        return 1;
    }
    platform::ResourceUpdate* update = platform::BeginUpdateResource(out, false);
    if (!update) {
        std::fprintf(stderr, "not a program: %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    // Stops at the first argument that fails to be stored.
    for (int i = 4; i < argc && ok; ++i) {
        const std::string arg = argv[i];
        // Without two arguments after it, --filler falls through and is read as a file name. The
        // filler's bytes vary with their position rather than being all zero.
        if (arg == "--filler" && i + 2 < argc) {
            const std::string name = argv[i + 1];
            std::string bytes(std::strtoull(argv[i + 2], nullptr, 10), '\0');
            for (std::size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = static_cast<char>(k * 2654435761u >> 13);
            ok = Add(update, name, bytes);
            i += 2;
            continue;
        }
        if (arg == "--many" && i + 2 < argc) {
            const long count = std::strtol(argv[i + 1], nullptr, 10);
            const std::string bytes(std::strtoull(argv[i + 2], nullptr, 10), 'r');
            // Names run RES0.BIN, RES1.BIN, …; a count of zero or less adds none.
            for (long k = 0; ok && k < count; ++k)
                ok = Add(update, "RES" + std::to_string(k) + ".BIN", bytes);
            i += 2;
            continue;
        }
        // Any other argument is a file, stored under its name without its folder. The run fails if
        // the input stream is no longer good after reading.
        std::ifstream in(arg, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        ok = in.good() && Add(update, std::filesystem::path(arg).filename().string(), bytes.str());
    }
    // Ends the update discarding the changes when anything failed. Either a failed end or an
    // earlier failure stops the program.
    if (!platform::EndUpdateResource(update, !ok) || !ok) {
        std::fprintf(stderr, "writing the resources failed\n");
        return 1;
    }
    // The settings package is appended only after the resources are committed. It carries the home
    // page given as the third argument.
    SettingsBag bag;
    bag.WriteProperty("HomePage", std::string(argv[3]));
    WriteSettingsDigest(bag);
    if (!BagPackage::Append(bag, out)) {
        std::fprintf(stderr, "writing the settings package failed\n");
        return 1;
    }
    // Adds read, write and execute for the owner so the e-book can be started.
    std::filesystem::permissions(out, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    return 0;
}
