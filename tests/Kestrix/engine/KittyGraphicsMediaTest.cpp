/*
 * Covers kitty graphics images whose data arrives by file, temporary file or shared memory instead
 * of inline. Each case sends a path or object name through transmit and compares the reply and the
 * pixels shown. The tests also check what is left behind: plain files stay, temporary files and
 * shared objects go once they have been opened, and nothing is touched when local media is
 * switched off. TempFolder and SharedMemory own the real objects and clear away whatever remains.
 */
#include "KittyTestSupport.h"

#include "Kestrix/engine/Base64.h"
#include "Kestrix/engine/KittyGraphicsMedia.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace kestrix;
using namespace kestrix::test;

namespace {

namespace fs = std::filesystem;

// Two RGB pixels. Shown by the terminal they become rgba6 below, with an alpha of 255 added to
// each.
const std::vector<uint8_t> rgb6Pixels{1, 2, 3, 4, 5, 6};

// A private folder under /tmp, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/kestrix-media-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(path_); }
    fs::path file(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const fs::path path = path_ / name;
        // The stream is a temporary and closes here, so the bytes are on disk before the path is
        // returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A shared-memory object with a private name; unlinked at the end if the terminal did not.
class SharedMemory {
public:
    // The process id keeps parallel test runs apart and the counter separates objects within one
    // run. O_EXCL makes a name that is already taken fail instead of reusing an old object.
    explicit SharedMemory(const std::vector<uint8_t>& bytes)
        : name_("/kestrix-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++)) {
        const int fd = ::shm_open(name_.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    // When the terminal has already removed the name, this call merely fails and its result is
    // ignored.
    ~SharedMemory() { ::shm_unlink(name_.c_str()); }
    const std::string& name() const { return name_; }
    // Tests for the name by opening it for reading, and closes the descriptor again so that the
    // probe leaks nothing.
    bool exists() const {
        const int fd = ::shm_open(name_.c_str(), O_RDONLY, 0);
        if (fd >= 0) {
            ::close(fd);
        }
        return fd >= 0;
    }

private:
    static inline int counter_ = 0;
    std::string name_;
};

struct Answer {
    std::string reply;
    std::vector<uint8_t> shown;
};

// Sends a=T with the given keys and the base64 of the name; returns the reply and the pixels
// the delegate received.
Answer transmit(const std::string& keys, const std::string& name, bool localMedia = true) {
    // Every call builds its own terminal and delegate, so no image or setting carries over between
    // cases. If no image was created the pixels come back empty.
    ImageDelegate delegate;
    TerminalOptions options = smallOptions(20, 5);
    options.allowKittyLocalMedia = localMedia;
    Terminal terminal(&delegate, options);
    terminal.feed(kitty("a=T,i=1," + keys, base64(name)));
    return {replies(delegate),
            delegate.created.empty() ? std::vector<uint8_t>{} : delegate.created[0].bytes};
}

// The reply repeats the image number 1 that transmit puts into each command.
std::string error(const std::string& message) {
    return "\x1b_Gi=1;" + message + "\x1b\\";
}

const std::string ok = "\x1b_Gi=1;OK\x1b\\";
const std::vector<uint8_t> rgba6{1, 2, 3, 255, 4, 5, 6, 255};

} // namespace

TEST(KittyGraphicsMediaTest, Base64SkipsForeignBytesAndRefusesBrokenText) {
    const auto decode = [](std::string_view text) {
        return base64DecodeLenient(
            std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 100);
    };
    EXPECT_EQ(decode("AQID\nBAUG"), rgb6Pixels);
    EXPECT_EQ(decode("A Q I D"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(decode("AQI="), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(decode("AQI"), (std::vector<uint8_t>{1, 2}));
    // Padded pieces joined together, as chunked senders make them.
    EXPECT_EQ(decode("AQ==AgM="), (std::vector<uint8_t>{1, 2, 3}));
    // One letter carries six bits, too few for a byte. The next text has a padding sign in the
    // middle of a group, and the last is refused under the limit of 100, as its 200 letters would
    // decode to 150 bytes.
    EXPECT_FALSE(decode("A"));
    EXPECT_FALSE(decode("AQIDB=AA"));
    EXPECT_FALSE(base64DecodeLenient(std::vector<uint8_t>(200, 'A'), 100));
}

TEST(KittyGraphicsMediaTest, FilesAreReadOnlyWhereAllowed) {
    TempFolder folder;
    const fs::path plain = folder.file("image.rgb", rgb6Pixels);
    const fs::path padded = folder.file("padded.rgb", {9, 9, 1, 2, 3, 4, 5, 6, 9});
    const fs::path empty = folder.file("empty.rgb", {});
    // The link lies in an allowed folder but points into /sys, so it is refused only if the path
    // is resolved before it is judged.
    fs::create_symlink("/sys/kernel", folder.path() / "sys-link");
    const std::string f24 = "f=24,s=2,v=1,";
    struct Case {
        std::string keys;
        std::string name;
        std::string reply;
    };
    // O is the offset and S the number of bytes to read. With O=2 and S=6 the nine-byte file
    // yields 1 to 6, exactly two RGB pixels; without S, seven bytes remain and the image is
    // refused. An S of 99 is cut to the six bytes there are, while O=6 leaves nothing to read. A
    // folder passes the path check and fails later as a bad payload. The path with a NUL is given
    // its length, 8, because the text would otherwise end at the NUL.
    const std::vector<Case> cases{
        {f24 + "t=f", plain, ok},
        {f24 + "t=f,O=2,S=6", padded, ok},
        {f24 + "t=f,O=2", padded, error("EINVAL: bad payload")},
        {"f=24,s=1,v=1,t=f,S=3", plain, ok},
        {f24 + "t=f,S=99", plain, ok},
        {f24 + "t=f,O=6", plain, error("EINVAL: bad payload")},
        {f24 + "t=f,O=7", plain, error("EINVAL: bad payload")},
        {f24 + "t=f,O=-1", plain, error("EINVAL: bad payload")},
        {f24 + "t=f", empty, error("EINVAL: bad payload")},
        {f24 + "t=f", folder.path(), error("EINVAL: bad payload")},
        {f24 + "t=f", folder.path() / "missing", error("EINVAL: bad path")},
        {f24 + "t=f", "/proc/self/status", error("EINVAL: bad path")},
        {f24 + "t=f", "/dev/null", error("EINVAL: bad path")},
        {f24 + "t=f", folder.path() / "sys-link", error("EINVAL: bad path")},
        {f24 + "t=f", std::string("/tmp/a\0b", 8), error("EINVAL: bad path")},
        {f24 + "t=f", "/tmp/\xff", error("EINVAL: bad path")},
        {f24 + "t=t", plain, error("EINVAL: bad temp path")},
    };
    for (const Case& c : cases) {
        const Answer answer = transmit(c.keys, c.name);
        EXPECT_EQ(answer.reply, c.reply) << c.keys << " " << c.name;
    }
    EXPECT_EQ(transmit(f24 + "t=f", plain).shown, rgba6);
    EXPECT_EQ(transmit(f24 + "t=f,O=2,S=6", padded).shown, rgba6);
    // A plain file and a temporary file refused for its name stay where they were.
    EXPECT_TRUE(fs::exists(plain));
    // A zlib stream in a file.
    const fs::path packed = folder.file("packed", zlibCompress(rgb6Pixels));
    EXPECT_EQ(transmit(f24 + "t=f,o=z", packed).reply, ok);
}

TEST(KittyGraphicsMediaTest, TemporaryFilesAreDeletedOnceOpened) {
    TempFolder folder;
    // The name matters: the table above shows a file in the same kind of folder, called image.rgb,
    // being refused as a temporary file.
    const fs::path temp = folder.file("tty-graphics-protocol-1", rgb6Pixels);
    EXPECT_EQ(transmit("f=24,s=2,v=1,t=t", temp).reply, ok);
    EXPECT_FALSE(fs::exists(temp));

    // Deleted also when the data then fails to decode.
    const fs::path bad = folder.file("tty-graphics-protocol-2", {1, 2, 3});
    // Three bytes cannot fill two RGB pixels, so the failure comes after the file was opened and
    // removed.
    EXPECT_EQ(transmit("f=24,s=2,v=1,t=t", bad).reply, error("EINVAL: bad payload"));
    EXPECT_FALSE(fs::exists(bad));

    // Not deleted when refused before opening.
    const fs::path past = folder.file("tty-graphics-protocol-3", rgb6Pixels);
    // An offset of 99 lies beyond the six bytes and is refused before the file is opened, so the
    // sender keeps it.
    EXPECT_EQ(transmit("f=24,s=2,v=1,t=t,O=99", past).reply, error("EINVAL: bad payload"));
    EXPECT_TRUE(fs::exists(past));

    EXPECT_TRUE(KittyGraphicsMedia::isTempPath("/tmpdata/x"));
    EXPECT_TRUE(KittyGraphicsMedia::isTempPath("/dev/shm/x"));
    // A tmp further along the path does not count; the location is judged from its start.
    EXPECT_FALSE(KittyGraphicsMedia::isTempPath("/home/x/tmp"));
}

TEST(KittyGraphicsMediaTest, LocalMediaOffTouchesNothing) {
    TempFolder folder;
    const fs::path temp = folder.file("tty-graphics-protocol-1", rgb6Pixels);
    const SharedMemory memory(rgba6);
    // All three objects exist and would be readable, so the refusal can only come from the option.
    for (const auto& [medium, name] : std::vector<std::pair<std::string, std::string>>{
             {"t=f", temp}, {"t=t", temp}, {"t=s", memory.name()}}) {
        const Answer answer = transmit("f=24,s=2,v=1," + medium, name, false);
        EXPECT_EQ(answer.reply, error("EINVAL: bad payload")) << medium;
        EXPECT_TRUE(answer.shown.empty()) << medium;
    }
    EXPECT_TRUE(fs::exists(temp));
    EXPECT_TRUE(memory.exists());
    // An unknown medium keeps its own error even with local media off, so a sender can tell it
    // from a refused one.
    EXPECT_EQ(transmit("f=24,s=2,v=1,t=x", temp, false).reply,
              error("ENOTSUP: unsupported transmission"));
}

TEST(KittyGraphicsMediaTest, SharedMemoryIsReadAndRemoved) {
    struct Case {
        std::string keys;
        std::vector<uint8_t> object;
        std::string reply;
        std::vector<uint8_t> shown;
    };
    const std::vector<uint8_t> png = encodePng(2, 1, {7, 7, 7, 255});
    // Two bytes more than the image needs. Shared memory may be larger than its contents, as
    // systems can round it up to whole pages, so the surplus is ignored here, whereas in a plain
    // file it is an error.
    std::vector<uint8_t> longer = rgba6;
    longer.insert(longer.end(), {0xAA, 0xBB});
    // Compressed data in an object sized for the image it inflates to.
    const std::vector<uint8_t> square = solidRgba(4, 4, {3, 2, 1, 255});
    std::vector<uint8_t> packed = zlibCompress(square);
    // Fills the object with zeros up to 64 bytes, the size of 4 by 4 RGBA pixels. Decompression
    // has to stop at the end of the zlib stream and disregard the rest.
    packed.resize(square.size(), 0);
    // O=4 with S=4 leaves four of the eight bytes needed. The PNG is handed to the delegate as it
    // came, still encoded. A width of 0 is refused before the object is opened, which makes it the
    // one case where the object survives.
    const std::vector<Case> cases{
        {"f=32,s=2,v=1", rgba6, ok, rgba6},
        {"f=32,s=2,v=1", longer, ok, rgba6},
        {"f=32,s=2,v=1,O=4,S=4", rgba6, error("EINVAL: bad payload"), {}},
        {"f=32,s=2,v=1", {1, 2, 3}, error("EINVAL: bad payload"), {}},
        {"f=32,s=0,v=1", rgba6, error("EINVAL: bad payload"), {}},
        {"f=100", png, ok, png},
        {"f=32,s=4,v=4,o=z", packed, ok, square},
    };
    for (const Case& c : cases) {
        const SharedMemory memory(c.object);
        const Answer answer = transmit("t=s," + c.keys, memory.name());
        EXPECT_EQ(answer.reply, c.reply) << c.keys;
        EXPECT_EQ(answer.shown, c.shown) << c.keys;
        // Removed after every attempt that opened it.
        EXPECT_EQ(memory.exists(), c.keys == "f=32,s=0,v=1") << c.keys;
    }
    // A missing object is reported as a bad payload, unlike a missing file, which is a bad path.
    EXPECT_EQ(transmit("t=s,f=32,s=2,v=1", "/kestrix-missing").reply, error("EINVAL: bad payload"));
}
