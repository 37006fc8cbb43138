/*
 * Feeds the output of the real converters chafa and img2sixel to a terminal and checks the image
 * its delegate receives. RedPng supplies the source picture, show plays the output, and declared
 * reads the size the converter wrote into its own output. Size and colour are then compared with
 * what arrived.
 */
#include "KittyTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

using namespace kestrix;
using namespace kestrix::test;

namespace {

namespace fs = std::filesystem;

// A red PNG in a private folder, for the real image converters to read.
class RedPng {
public:
    RedPng() {
        // mkdtemp writes the final name into this array, so it has to be writable.
        char pattern[] = "/tmp/kestrix-chafa-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        const std::vector<uint8_t> png = encodePng(40, 30, {255, 0, 0, 255});
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a converter opens it.
        std::ofstream(path(), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
    }
    ~RedPng() { fs::remove_all(folder_); }
    fs::path path() const { return folder_ / "red.png"; }

private:
    fs::path folder_;
};

// The pattern needs one capture group holding the number. Without a match the test fails and -1 is
// returned, which no image size equals.
int declared(const std::string& output, const std::string& pattern) {
    std::smatch match;
    EXPECT_TRUE(std::regex_search(output, match, std::regex(pattern))) << pattern;
    return match.empty() ? -1 : std::stoi(match[1]);
}

// Feeds a converter's output and returns the one image the delegate received.
CreatedImage show(const std::string& output) {
    ImageDelegate delegate;
    Terminal terminal(&delegate, smallOptions(40, 12));
    terminal.feed(output);
    EXPECT_EQ(delegate.created.size(), 1U);
    return delegate.created.empty() ? CreatedImage{} : delegate.created[0];
}

void expectRed(const CreatedImage& image) {
    // Four bytes per pixel, in the order red, green, blue, alpha. A failed ASSERT leaves only this
    // helper, at the first wrong pixel.
    ASSERT_EQ(image.bytes.size(), static_cast<size_t>(image.width * image.height * 4));
    for (size_t at = 0; at < image.bytes.size(); at += 4) {
        // Converters may dither and soften the edges a little when they scale.
        ASSERT_GT(image.bytes[at], 200) << at / 4;
        ASSERT_LT(image.bytes[at + 1], 60) << at / 4;
        ASSERT_LT(image.bytes[at + 2], 60) << at / 4;
        ASSERT_GT(image.bytes[at + 3], 200) << at / 4;
    }
}

} // namespace

TEST(KittyGraphicsIntegrationTest, ChafaKittyOutputReachesTheDelegate) {
    const RedPng png;
    const std::string output =
        runCommand("chafa -f kitty --size 8x4 '" + png.path().string() + "'");
    // Makes sure that chafa chose raw 32-bit pixels and split them into chunks, since m=1
    // announces that more follows. Otherwise the test would pass without joining any pieces.
    ASSERT_NE(output.find("\x1b_Ga=T,f=32"), std::string::npos) << output.substr(0, 80);
    ASSERT_NE(output.find("m=1"), std::string::npos);
    const CreatedImage image = show(output);
    EXPECT_FALSE(image.isPng);
    // Compared with the declared size and not with 40 by 30, because chafa scales the picture to
    // fit its cells.
    EXPECT_EQ(image.width, declared(output, "s=(\\d+)"));
    EXPECT_EQ(image.height, declared(output, "v=(\\d+)"));
    expectRed(image);
}

TEST(KittyGraphicsIntegrationTest, SixelOutputOfChafaAndImg2sixelReachesTheDelegate) {
    const RedPng png;
    for (const std::string& command : {"chafa -f sixels --size 8x4 '" + png.path().string() + "'",
                                       "img2sixel '" + png.path().string() + "'"}) {
        const std::string output = runCommand(command);
        // The q opens the sixel data and the quote its raster attributes, from which the size is
        // read below.
        ASSERT_NE(output.find("q\""), std::string::npos) << command;
        const CreatedImage image = show(output);
        // The raster attributes: aspect, aspect, width, height.
        EXPECT_EQ(image.width, declared(output, "\"\\d+;\\d+;(\\d+);\\d+")) << command;
        EXPECT_EQ(image.height, declared(output, "\"\\d+;\\d+;\\d+;(\\d+)")) << command;
        expectRed(image);
    }
}
