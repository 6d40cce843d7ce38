// Fuzzed e-books through the path from a resource's bytes to the browser: the index cache opens a
// device exactly for the resources the reader finds, and the device, under any sequence of reads,
// seeks, peeks and a file cut short under it, hands out only the resource's own bytes at the places
// asked for, never past the resource or the file.
//
// Input: one byte L, L bytes of script (what is done with the devices), then the file's bytes.
#include "exe_resources.h"
#include "resource_device.h"
#include "resource_index_cache.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string g_path;

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

void WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0);
    Check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// One device over [offset, offset + size) of `file`, of which the first `fileEnd` bytes are still there.
class Model {
public:
    Model(QIODevice& device, std::string_view file, std::uint64_t offset, std::uint64_t size)
        : device_(device), file_(file), offset_(offset), size_(size) {
        Check(device.isOpen() && device.isReadable() && !device.isSequential());
        Check(static_cast<std::uint64_t>(device.size()) == size && device.pos() == 0);
    }

    void run(FuzzedDataProvider& script, std::uint64_t& fileEnd) {
        for (int step = 0; step < 24 && script.remaining_bytes() > 0; ++step) {
            switch (script.ConsumeIntegralInRange(0, 6)) {
            case 0:
                read(script.ConsumeIntegralInRange<qint64>(0, static_cast<qint64>(size_) + 8), fileEnd,
                     false);
                break;
            case 1:
                read(script.ConsumeIntegralInRange<qint64>(0, static_cast<qint64>(size_) + 8), fileEnd, true);
                break;
            case 2:
                seek(script.ConsumeIntegralInRange<qint64>(-8, static_cast<qint64>(size_) + 8));
                break;
            case 3:
                seek(script.ConsumeIntegral<qint64>());
                break;
            case 4: {
                const QByteArray rest = device_.readAll();
                expectBytes(rest.constData(), rest.size(), fileEnd, size_ - position_);
                break;
            }
            case 5: {
                char c = 0;
                const bool got = device_.getChar(&c);
                Check(got == (position_ < size_ && offset_ + position_ < fileEnd));
                if (got)
                    expectBytes(&c, 1, fileEnd, 1);
                break;
            }
            default: {
                // The file is cut short (or kept) under the open device.
                const std::uint64_t to =
                    std::min<std::uint64_t>(fileEnd, script.ConsumeIntegral<std::uint32_t>());
                Check(::truncate(g_path.c_str(), static_cast<off_t>(to)) == 0);
                fileEnd = to;
                break;
            }
            }
            Check(static_cast<std::uint64_t>(device_.pos()) == position_);
            Check(device_.atEnd() == (position_ >= size_));
        }
    }

private:
    void read(qint64 asked, std::uint64_t fileEnd, bool peek) {
        std::vector<char> buffer(static_cast<std::size_t>(std::max<qint64>(asked, 0)) + 1);
        const qint64 got = peek ? device_.peek(buffer.data(), asked) : device_.read(buffer.data(), asked);
        const std::uint64_t want =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(asked), size_ - position_);
        Check(got >= -1 && got <= static_cast<qint64>(want));
        if (got < 0) {
            Check(offset_ + position_ >= fileEnd && want > 0); // only for bytes that are gone
            return;
        }
        const std::uint64_t before = position_;
        expectBytes(buffer.data(), got, fileEnd, want);
        if (peek)
            position_ = before;
    }

    // `n` bytes handed out at the model's position: the file's own bytes, all of those wanted that the
    // file still holds.
    void expectBytes(const char* bytes, qint64 n, std::uint64_t fileEnd, std::uint64_t want) {
        const std::uint64_t at = offset_ + position_;
        const std::uint64_t there = at >= fileEnd ? 0 : std::min<std::uint64_t>(want, fileEnd - at);
        Check(n >= 0 && static_cast<std::uint64_t>(n) == there);
        Check(std::string_view(bytes, static_cast<std::size_t>(n)) ==
              file_.substr(at, static_cast<std::size_t>(n)));
        position_ += static_cast<std::uint64_t>(n);
    }

    void seek(qint64 to) {
        const bool inside = to >= 0 && static_cast<std::uint64_t>(to) <= size_;
        Check(device_.seek(to) == inside);
        if (inside)
            position_ = static_cast<std::uint64_t>(to);
    }

    QIODevice& device_;
    std::string_view file_;
    std::uint64_t offset_, size_;
    std::uint64_t position_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string folder = "/tmp/wd-fuzz-device-XXXXXX";
    Check(::mkdtemp(folder.data()) != nullptr);
    std::atexit([] { std::filesystem::remove_all(folder); });
    g_path = folder + "/book.exe";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t scriptSize = std::min<std::size_t>(data[0], size - 1);
    FuzzedDataProvider script(data + 1, scriptSize);
    const std::string_view file(reinterpret_cast<const char*>(data + 1 + scriptSize), size - 1 - scriptSize);
    WriteFile(g_path, file);
    std::uint64_t fileEnd = file.size();

    // Any range of the file, and only those, opens as a device.
    const auto offset = script.ConsumeIntegral<std::uint64_t>() % (file.size() + 2);
    const auto length = script.ConsumeBool() ? script.ConsumeIntegral<std::uint64_t>()
                                             : script.ConsumeIntegral<std::uint64_t>() % (file.size() + 2);
    const bool inside = offset <= file.size() && length <= file.size() - offset;
    const std::unique_ptr<browser::ResourceDevice> range =
        browser::ResourceDevice::Open(g_path, offset, length);
    Check((range != nullptr) == inside);
    if (range)
        Model(*range, file, offset, length).run(script, fileEnd);

    // The cache opens what the reader finds in the file as it now is, and nothing else.
    WriteFile(g_path, file);
    fileEnd = file.size();
    browser::ResourceIndexCache cache;
    const auto index = platform::ResourceIndex::FromBytes(file);
    std::vector<const platform::ResourceEntry*> asked;
    if (index)
        for (std::size_t i = 0; i < index->entries().size() && i < 4; ++i)
            asked.push_back(&index->entries()[i]);
    const platform::ResourceEntry other{platform::ResId::Number(2110), platform::ResId::Text("MISSING.HTM"),
                                        1033, 0, 0};
    asked.push_back(&other);
    // A cut in one device's run leaves the file shorter for the next lookups: the cache must then read
    // the index of the shorter file.
    std::optional<platform::ResourceIndex> now = index;
    std::uint64_t nowEnd = fileEnd;
    for (const platform::ResourceEntry* entry : asked) {
        if (nowEnd != fileEnd) {
            now = platform::ResourceIndex::FromBytes(file.substr(0, fileEnd));
            nowEnd = fileEnd;
        }
        const platform::ResourceEntry* found = now ? now->find(entry->type, entry->name) : nullptr;
        const std::unique_ptr<QIODevice> device = cache.OpenResource(g_path, entry->type, entry->name);
        Check((device != nullptr) == (found != nullptr));
        if (device)
            Model(*device, file, found->offset, found->size).run(script, fileEnd);
    }
    return 0;
}
