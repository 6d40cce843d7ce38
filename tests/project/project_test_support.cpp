#include "project_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace projecttest {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wd-project-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {
// Keys made by the tests stay out of the real user's key store.
struct KeyStoreOfThisRun {
    TempFolder home;
    KeyStoreOfThisRun() {
        if (const char* given = std::getenv("WD_TEST_KEY_HOME"))
            value = given;
        else
            value = home.path();
        ::setenv("XDG_DATA_HOME", value.c_str(), 1);
        ::setenv("SECRET_BACKEND", "file", 1);
    }
    std::string value;
};
const KeyStoreOfThisRun& Store() {
    static const KeyStoreOfThisRun store;
    return store;
}
const KeyStoreOfThisRun& kEarly = Store();
} // namespace

const std::string& KeyHome() {
    return Store().value;
}

} // namespace projecttest
