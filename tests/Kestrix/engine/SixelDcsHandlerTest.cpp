#include "KittyTestSupport.h"

#include "Kestrix/engine/SixelDcsHandler.h"

#include <gtest/gtest.h>

using namespace kestrix;
using namespace kestrix::test;

namespace {

using Pixel = std::array<uint8_t, 4>;

Pixel pixelAt(const CreatedImage& image, int x, int y) {
    const size_t at = static_cast<size_t>((y * image.width + x) * 4);
    return {image.bytes[at], image.bytes[at + 1], image.bytes[at + 2], image.bytes[at + 3]};
}

// Every pixel of the image, each given by its row and column.
void expectPixels(const CreatedImage& image, const std::function<Pixel(int, int)>& expected,
                  const std::string& data) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            ASSERT_EQ(pixelAt(image, x, y), expected(x, y)) << data << " at " << x << "," << y;
        }
    }
}

} // namespace

TEST(SixelDcsHandlerTest, DecodesSizeAndColours) {
    const Pixel red{255, 0, 0, 255};
    const Pixel blue{0, 0, 255, 255};
    const Pixel clear{0, 0, 0, 0};
    Terminal reference(nullptr);
    const Color& c3 = reference.defaultAnsiColors()[3];
    const Pixel palette3{static_cast<uint8_t>(c3.red >> 8), static_cast<uint8_t>(c3.green >> 8),
                         static_cast<uint8_t>(c3.blue >> 8), 255};
    struct Case {
        std::string data;
        int width;
        int height;
        std::function<Pixel(int, int)> pixel;
    };
    const std::vector<Case> cases{
        {"#0;2;100;0;0#0~~~~-", 4, 6, [&](int, int) { return red; }},
        {"#0;2;100;0;0#0~~~~", 4, 6, [&](int, int) { return red; }},
        {"#0;2;100;0;0#0~", 1, 6, [&](int, int) { return red; }},
        {"#1;2;0;0;100#1!5A", 5, 2, [&](int, int y) { return y == 1 ? blue : clear; }},
        {"#1;2;0;0;100#1!0~~", 1, 6, [&](int, int) { return blue; }},
        {"#2;1;0;50;100#2~", 1, 6, [&](int, int) { return blue; }},
        {"#3~~", 2, 6, [&](int, int) { return palette3; }},
        {"#300~", 1, 6, [&](int, int) { return clear; }},
        {"~~~~~~~~#0;2;100;0;0#0~", 1, 6, [&](int, int) { return red; }},
        {"\"1;1;9;9#0;2;100;0;0#0@-@", 1, 7,
         [&](int, int y) { return y == 0 || y == 6 ? red : clear; }},
        {"#0;2;100;0;0#0~~#x~~~", 2, 6, [&](int, int) { return red; }},
        {"#0;2;100;0;0#0~$#1;2;0;0;100#1!2@", 2, 6,
         [&](int x, int y) { return y == 0 ? blue : (x == 0 ? red : clear); }},
        {"#5;2;50~", 1, 6,
         [&](int, int) {
             const Color& c5 = reference.defaultAnsiColors()[5];
             return Pixel{static_cast<uint8_t>(c5.red >> 8), static_cast<uint8_t>(c5.green >> 8),
                          static_cast<uint8_t>(c5.blue >> 8), 255};
         }},
        {"no colour introducer ~~~", 0, 0, [&](int, int) { return clear; }},
    };
    for (const Case& c : cases) {
        ImageDelegate delegate;
        Terminal terminal(&delegate, smallOptions(20, 5));
        terminal.feed("\x1bPq" + c.data + "\x1b\\");
        ASSERT_EQ(delegate.created.size(), 1U) << c.data;
        const CreatedImage& image = delegate.created[0];
        EXPECT_EQ(image.width, c.width) << c.data;
        EXPECT_EQ(image.height, c.height) << c.data;
        ASSERT_EQ(image.bytes.size(), static_cast<size_t>(c.width * c.height * 4)) << c.data;
        expectPixels(image, c.pixel, c.data);
        EXPECT_FALSE(image.context) << c.data;
    }
}

TEST(SixelDcsHandlerTest, HlsColours) {
    struct Case {
        std::string definition;
        Pixel pixel;
    };
    const std::vector<Case> cases{
        {"1;120;50;100", {255, 0, 0, 255}},      {"1;240;50;100", {0, 255, 0, 255}},
        {"1;0;50;100", {0, 0, 255, 255}},        {"1;0;40;0", {102, 102, 102, 255}},
        {"1;999;200;100", {255, 255, 255, 255}}, {"2;50;150;0", {127, 255, 0, 255}},
        {"2;50;150;-1", {0, 0, 0, 0}},           {"3;10;10;10", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::string data = "#300;" + c.definition + "#300~";
        const auto image = SixelDcsHandler::decode(
            std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()), {});
        ASSERT_TRUE(image) << data;
        EXPECT_EQ((Pixel{image->pixels[0], image->pixels[1], image->pixels[2], image->pixels[3]}),
                  c.pixel)
            << data;
    }
}

TEST(SixelDcsHandlerTest, RefusesImagesItCannotHold) {
    const std::vector<std::string> oversized{"#0!999999999~", "#0!10001~",
                                             "#0~" + std::string(1667, '-') + "~",
                                             "#0!99999999999999999999999~"};
    for (const std::string& data : oversized) {
        ImageDelegate delegate;
        Terminal terminal(&delegate, smallOptions(20, 5));
        terminal.feed("\x1bPq" + data + "\x1b\\");
        EXPECT_TRUE(delegate.created.empty()) << data.substr(0, 30);
        // The terminal reads on after the refused image.
        terminal.feed("ok");
        EXPECT_EQ(screen(terminal), "ok");
    }
    ImageDelegate delegate;
    Terminal terminal(&delegate, smallOptions(20, 5));
    terminal.feed("\x1bPq#0!10000~-!10000~\x1b\\");
    ASSERT_EQ(delegate.created.size(), 1U);
    EXPECT_EQ(delegate.created[0].width, 10000);
    EXPECT_EQ(delegate.created[0].height, 12);

    // Data past the cap is not collected and the image is refused.
    ImageDelegate capped;
    Terminal big(&capped, smallOptions(20, 5));
    big.feed("\x1bPq#0");
    const std::string chunk(1 << 20, '?');
    for (size_t sent = 0; sent <= SixelDcsHandler::maxDataBytes; sent += chunk.size()) {
        big.feed(chunk);
    }
    big.feed("\x1b\\");
    EXPECT_TRUE(capped.created.empty());
}
