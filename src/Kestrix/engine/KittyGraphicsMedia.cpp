#include "Kestrix/engine/KittyGraphicsMedia.h"

#include "Kestrix/buffer/Utf8.h"
#include "Kestrix/engine/Base64.h"
#include "Kestrix/engine/KittyPng.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kestrix {

namespace {

const std::string badPath = "EINVAL: bad path";

KittyGraphicsMedia::Result failure(const std::string& message) {
    return {std::nullopt, message};
}

// A file descriptor closed on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Runs an action when it goes out of scope: the deletion of a temporary file or shared-memory
// object, which follows every outcome once it has been opened.
template <typename Action> class OnExit {
public:
    explicit OnExit(bool armed, Action action) : armed_(armed), action_(std::move(action)) {}
    ~OnExit() {
        if (armed_) {
            action_();
        }
    }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    bool armed_;
    Action action_;
};

// The decoded text of a base64 name: nothing when empty, holding a zero byte or not UTF-8.
std::optional<std::string> decodeName(KittyGraphicsMedia::ByteSlice base64) {
    const auto bytes = base64DecodeLenient(base64, KittyGraphicsMedia::dataLimit);
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

bool isCleanText(const std::string& text) {
    return text.find('\0') == std::string::npos &&
           isValidUtf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::optional<std::string> canonicalPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool isForbiddenPath(const std::string& path) {
    return startsWith(path, "/proc/") || startsWith(path, "/sys/") ||
           (startsWith(path, "/dev/") && !startsWith(path, "/dev/shm/"));
}

// Pixels of a raw format, or nothing when the size keys are out of range.
std::optional<std::int64_t> rawPixelCount(const KittyGraphicsControl& control) {
    if (!KittyPng::isValidDimension(control.width) || !KittyPng::isValidDimension(control.height)) {
        return std::nullopt;
    }
    return control.width * control.height;
}

} // namespace

KittyGraphicsMedia::Result KittyGraphicsMedia::load(const KittyGraphicsControl& control,
                                                    ByteSlice base64Payload,
                                                    bool localMediaAllowed) {
    switch (control.transmission) {
    case 'd': {
        auto payload = decodeDirect(control, base64Payload);
        return payload ? Result{std::move(payload), std::nullopt}
                       : failure(KittyGraphicsMedia::badPayload);
    }
    case 'f':
    case 't':
    case 's':
        if (!localMediaAllowed) {
            return failure(KittyGraphicsMedia::badPayload);
        }
        return control.transmission == 's'
                   ? loadSharedMemory(control, base64Payload)
                   : loadFile(control, base64Payload, control.transmission == 't');
    default:
        return failure("ENOTSUP: unsupported transmission");
    }
}

std::optional<KittyGraphicsPayload>
KittyGraphicsMedia::decodeDirect(const KittyGraphicsControl& control, ByteSlice base64Payload) {
    if (base64Payload.empty()) {
        return std::nullopt;
    }
    const auto data = base64DecodeLenient(base64Payload, dataLimit);
    if (!data) {
        return std::nullopt;
    }
    auto raw = decompress(*data, control.compression);
    if (!raw) {
        return std::nullopt;
    }
    return decodeData(control, std::move(*raw));
}

std::optional<KittyGraphicsMedia::Bytes>
KittyGraphicsMedia::decompress(ByteSlice data, std::optional<char> compression) {
    if (!compression) {
        return Bytes(data.begin(), data.end());
    }
    if (*compression == 'z') {
        return decompressZlib(data);
    }
    return std::nullopt;
}

std::optional<KittyGraphicsMedia::Bytes> KittyGraphicsMedia::decompressZlib(ByteSlice data) {
    constexpr size_t step = 65536;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return std::nullopt;
    }
    const std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&stream, &inflateEnd);
    // Fed in pieces that fit zlib's 32-bit counters.
    size_t consumed = 0;
    Bytes out;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            if (consumed == data.size()) {
                return std::nullopt;
            }
            const size_t piece = std::min<size_t>(data.size() - consumed, 1U << 30);
            stream.next_in = const_cast<Bytef*>(data.data() + consumed);
            stream.avail_in = static_cast<uInt>(piece);
            consumed += piece;
        }
        const size_t used = out.size();
        if (used >= static_cast<size_t>(dataLimit)) {
            return std::nullopt;
        }
        out.resize(used + step);
        stream.next_out = out.data() + used;
        stream.avail_out = static_cast<uInt>(step);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(used + step - stream.avail_out);
        if (status != Z_OK && status != Z_STREAM_END) {
            return std::nullopt;
        }
    }
    if (static_cast<std::int64_t>(out.size()) > dataLimit) {
        return std::nullopt;
    }
    return out;
}

std::optional<KittyGraphicsPayload>
KittyGraphicsMedia::decodeData(const KittyGraphicsControl& control, Bytes rawData) {
    if (static_cast<std::int64_t>(rawData.size()) > dataLimit) {
        return std::nullopt;
    }
    if (control.format == 100) {
        if (!KittyPng::validateDimensions(rawData)) {
            return std::nullopt;
        }
        return KittyGraphicsPayload::png(std::move(rawData));
    }
    if (control.format != 24 && control.format != 32) {
        return std::nullopt;
    }
    const auto pixels = rawPixelCount(control);
    const std::int64_t depth = control.format / 8;
    if (!pixels || static_cast<std::int64_t>(rawData.size()) != *pixels * depth) {
        return std::nullopt;
    }
    const int width = static_cast<int>(control.width);
    const int height = static_cast<int>(control.height);
    if (depth == 4) {
        return KittyGraphicsPayload::rgba(std::move(rawData), width, height);
    }
    Bytes rgba(static_cast<size_t>(*pixels) * 4);
    for (size_t from = 0, to = 0; from < rawData.size(); from += 3, to += 4) {
        std::memcpy(&rgba[to], &rawData[from], 3);
        rgba[to + 3] = 255;
    }
    return KittyGraphicsPayload::rgba(std::move(rgba), width, height);
}

KittyGraphicsMedia::Result KittyGraphicsMedia::loadFile(const KittyGraphicsControl& control,
                                                        ByteSlice base64Payload, bool temporary) {
    const auto path = decodeName(base64Payload);
    if (!path) {
        return failure(KittyGraphicsMedia::badPayload);
    }
    if (!isCleanText(*path)) {
        return failure(badPath);
    }
    const auto canonical = canonicalPath(*path);
    if (!canonical || isForbiddenPath(*canonical)) {
        return failure(badPath);
    }
    if (temporary && (!isTempPath(*canonical) ||
                      canonical->find("tty-graphics-protocol") == std::string::npos)) {
        return failure("EINVAL: bad temp path");
    }
    return decodeLoaded(control,
                        readFileData(*canonical, control.dataOffset, control.dataSize, temporary));
}

KittyGraphicsMedia::Result KittyGraphicsMedia::loadSharedMemory(const KittyGraphicsControl& control,
                                                                ByteSlice base64Payload) {
    const auto name = decodeName(base64Payload);
    if (!name || !isCleanText(*name)) {
        return failure(KittyGraphicsMedia::badPayload);
    }
    const auto expected = expectedDataSize(control);
    if (control.format != 100 && !expected) {
        return failure(KittyGraphicsMedia::badPayload);
    }
    return decodeLoaded(control,
                        readSharedMemory(*name, expected, control.dataOffset, control.dataSize));
}

KittyGraphicsMedia::Result KittyGraphicsMedia::decodeLoaded(const KittyGraphicsControl& control,
                                                            std::optional<Bytes> data) {
    if (!data) {
        return failure(KittyGraphicsMedia::badPayload);
    }
    auto raw = decompress(*data, control.compression);
    if (!raw) {
        return failure(KittyGraphicsMedia::badPayload);
    }
    auto payload = decodeData(control, std::move(*raw));
    return payload ? Result{std::move(payload), std::nullopt}
                   : failure(KittyGraphicsMedia::badPayload);
}

std::optional<KittyGraphicsMedia::Bytes> KittyGraphicsMedia::readFileData(const std::string& path,
                                                                          std::int64_t offset,
                                                                          std::int64_t size,
                                                                          bool deleteAfterRead) {
    if (offset < 0 || size < 0) {
        return std::nullopt;
    }
    // Opened before it is examined, so the file checked is the file read; non-blocking, so a
    // pipe put in its place cannot stall the feed.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > dataLimit || info.st_size < offset) {
        return std::nullopt;
    }
    const OnExit remove(deleteAfterRead, [&path] { ::unlink(path.c_str()); });
    if (offset > 0 && ::lseek(file.get(), offset, SEEK_SET) < 0) {
        return std::nullopt;
    }
    const std::int64_t wanted = size == 0 ? dataLimit : std::min(size, dataLimit);
    const std::int64_t count = std::min<std::int64_t>(info.st_size - offset, wanted);
    Bytes data;
    if (count < 1) {
        return data;
    }
    data.reserve(static_cast<size_t>(count));
    std::uint8_t chunk[4096];
    while (static_cast<std::int64_t>(data.size()) < count) {
        const auto want = std::min<std::int64_t>(static_cast<std::int64_t>(sizeof chunk),
                                                 count - static_cast<std::int64_t>(data.size()));
        const ssize_t got = ::read(file.get(), chunk, static_cast<size_t>(want));
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        data.insert(data.end(), chunk, chunk + got);
    }
    return data;
}

std::optional<KittyGraphicsMedia::Bytes>
KittyGraphicsMedia::readSharedMemory(const std::string& name,
                                     std::optional<std::int64_t> expectedSize, std::int64_t offset,
                                     std::int64_t size) {
    if (offset < 0 || size < 0) {
        return std::nullopt;
    }
    const FileDescriptor object(::shm_open(name.c_str(), O_RDONLY, 0));
    if (object.get() < 0) {
        return std::nullopt;
    }
    const OnExit remove(true, [&name] { ::shm_unlink(name.c_str()); });
    struct stat info {};
    if (::fstat(object.get(), &info) != 0 || info.st_size < 1 || info.st_size > dataLimit) {
        return std::nullopt;
    }
    const std::int64_t objectSize = info.st_size;
    std::int64_t end = expectedSize.value_or(objectSize);
    if (end > objectSize || end <= offset) {
        return std::nullopt;
    }
    if (size != 0 && size < end - offset) {
        end = offset + size;
    }
    void* const mapped =
        ::mmap(nullptr, static_cast<size_t>(objectSize), PROT_READ, MAP_SHARED, object.get(), 0);
    if (mapped == MAP_FAILED) {
        return std::nullopt;
    }
    const auto* const begin = static_cast<const std::uint8_t*>(mapped);
    Bytes data(begin + offset, begin + end);
    ::munmap(mapped, static_cast<size_t>(objectSize));
    return data;
}

// Plain prefixes, as clients expect: "/tmp" also admits "/tmpdata/x".
bool KittyGraphicsMedia::isTempPath(const std::string& path) {
    if (startsWith(path, "/tmp") || startsWith(path, "/dev/shm")) {
        return true;
    }
    const char* const fromEnvironment = std::getenv("TMPDIR");
    const std::string tempDirectory =
        fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : "/tmp";
    if (startsWith(path, tempDirectory)) {
        return true;
    }
    const auto resolved = canonicalPath(tempDirectory);
    return resolved && startsWith(path, *resolved);
}

std::optional<std::int64_t>
KittyGraphicsMedia::expectedDataSize(const KittyGraphicsControl& control) {
    const auto pixels = rawPixelCount(control);
    if (!pixels || (control.format != 24 && control.format != 32)) {
        return std::nullopt;
    }
    return *pixels * (control.format / 8);
}

} // namespace kestrix
