// Image decoding inside the terminal feed: a 1000 x 1000 RGBA Kitty placement sent plain and
// zlib-compressed, and a 1000 x 600 Sixel image.

#include "Kestrix/engine/Base64.h"
#include "Kestrix/engine/Terminal.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace kestrix;

constexpr int side = 1000;

// Takes every image and drops it, so that only the engine's own work is timed.
class DroppingDelegate : public TerminalDelegate {
public:
    using TerminalDelegate::send;
    void send(Terminal&, Bytes) override {}
    std::optional<std::pair<int, int>> cellSizeInPixels(Terminal&) override {
        return std::pair(10, 20);
    }
    void createImageFromBitmap(Terminal&, std::vector<uint8_t>& bytes, int, int) override {
        benchmark::DoNotOptimize(bytes.data());
    }
};

std::vector<uint8_t> gradient(int width, int height) {
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.insert(pixels.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                         static_cast<uint8_t>(x ^ y), 255});
        }
    }
    return pixels;
}

std::vector<uint8_t> compressed(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(data.size());
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, data.data(), data.size());
    out.resize(size);
    return out;
}

void feedRepeatedly(benchmark::State& state, const std::string& command) {
    DroppingDelegate delegate;
    TerminalOptions options;
    options.cols = 200;
    options.rows = 60;
    Terminal terminal(&delegate, options);
    for (auto _ : state) {
        terminal.feed(command);
        terminal.feed("\x1b[H");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(command.size()));
}

void kittyPlacementPlain(benchmark::State& state) {
    const std::string command =
        "\x1b_Ga=T,q=2,f=32,s=1000,v=1000,i=1,p=1;" + base64Encode(gradient(side, side)) + "\x1b\\";
    feedRepeatedly(state, command);
}

void kittyPlacementZlib(benchmark::State& state) {
    const std::string command = "\x1b_Ga=T,q=2,f=32,s=1000,v=1000,o=z,i=1,p=1;" +
                                base64Encode(compressed(gradient(side, side))) + "\x1b\\";
    feedRepeatedly(state, command);
}

// Sixteen colour registers in vertical stripes, each band drawn colour by colour.
void sixelDecode(benchmark::State& state) {
    std::string command = "\x1bPq\"1;1;1000;600";
    for (int c = 0; c < 16; ++c) {
        command += "#" + std::to_string(c) + ";2;" + std::to_string(c * 6) + ";50;" +
                   std::to_string(100 - c * 6);
    }
    for (int band = 0; band < 100; ++band) {
        for (int c = 0; c < 16; ++c) {
            command += "#" + std::to_string(c);
            for (int stripe = 0; stripe < 1000 / 16 + 1; ++stripe) {
                const int width = std::min(16, 1000 - stripe * 16);
                if (width <= 0) {
                    break;
                }
                const char sixel = (stripe % 16 == c) ? '~' : '?';
                command += "!" + std::to_string(width) + sixel;
            }
            command += "$";
        }
        command += "-";
    }
    command += "\x1b\\";
    feedRepeatedly(state, command);
}

BENCHMARK(kittyPlacementPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(kittyPlacementZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(sixelDecode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
