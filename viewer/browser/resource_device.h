#pragma once
// A read-only, seekable device over one byte range of a file. Reads are positioned reads of just the
// bytes asked for, so a large resource is streamed as the browser pulls it, never read whole.
// The browser reads it on its own I/O thread after the UI thread handed it over; nothing here
// touches Qt's event machinery while reading.
#include <QIODevice>
#include <cstdint>
#include <memory>
#include <string>

namespace browser {

class ResourceDevice final : public QIODevice {
    Q_OBJECT
public:
    // Opens `path` and a device over [offset, offset + size); null when the file cannot be opened
    // or the range does not lie inside it. The device is open for reading when returned.
    static std::unique_ptr<ResourceDevice> Open(const std::string& path, std::uint64_t offset,
                                                std::uint64_t size);
    // As Open, over a descriptor that the device takes over (closed with the device).
    static std::unique_ptr<ResourceDevice> Adopt(int fd, std::uint64_t offset, std::uint64_t size);
    ~ResourceDevice() override;

    ResourceDevice(const ResourceDevice&) = delete;
    ResourceDevice& operator=(const ResourceDevice&) = delete;

    bool isSequential() const override { return false; }
    qint64 size() const override { return static_cast<qint64>(size_); }
    bool seek(qint64 pos) override;
    bool atEnd() const override { return pos() >= size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ResourceDevice(int fd, std::uint64_t offset, std::uint64_t size);

    int fd_ = -1;
    std::uint64_t offset_ = 0;
    std::uint64_t size_ = 0;
};

} // namespace browser
