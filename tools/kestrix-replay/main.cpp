// Feeds a byte file into a terminal and prints the resulting screen, for comparing the engine with
// other terminals and for profiling.
//
//   kestrix-replay [--rows R] [--cols C] [--repeat N] FILE

#include "Kestrix/engine/ScreenSnapshot.h"
#include "Kestrix/engine/Terminal.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Arguments {
    int rows = 24;
    int cols = 80;
    int repeat = 1;
    std::string path;
};

// The whole text has to be a number: from_chars stops at the first character it can't use, so
// "12x" leaves end short of the text's end and is refused. "+5", an empty string, 0, negatives and
// values too large for int give nullopt too.
std::optional<int> positive(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

// Options and the path may come in any order, and a repeated option keeps its last value. Any
// mistake yields nullopt, which main answers with the usage line.
std::optional<Arguments> parseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        int* target = arg == "--rows"     ? &arguments.rows
                      : arg == "--cols"   ? &arguments.cols
                      : arg == "--repeat" ? &arguments.repeat
                                          : nullptr;
        if (target != nullptr) {
            // ++i consumes the value, so the loop doesn't meet it again as a path. An option that
            // ends the command line has no value and is refused.
            const std::optional<int> value = i + 1 < argc ? positive(argv[++i]) : std::nullopt;
            if (!value) {
                return std::nullopt;
            }
            *target = *value;
        } else if (arguments.path.empty() && !arg.starts_with("--")) {
            // A second path falls through to the refusal below, as does an unknown "--" option. A
            // file whose name starts with "--" needs a prefix such as "./".
            arguments.path = arg;
        } else {
            return std::nullopt;
        }
    }
    if (arguments.path.empty()) {
        return std::nullopt;
    }
    return arguments;
}

// The whole file in one read, so that timing the process measures the engine rather than a
// stream reading byte by byte.
std::optional<std::vector<uint8_t>> readWhole(const std::string& path) {
    const std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!file || error) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(size);
    // An empty file passes, since 0 bytes are asked for and 0 are read; a short read fails rather
    // than returning part of the file.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::cerr << "usage: kestrix-replay [--rows R] [--cols C] [--repeat N] FILE\n";
        return 2;
    }
    const std::optional<std::vector<uint8_t>> bytes = readWhole(arguments->path);
    if (!bytes) {
        std::cerr << "kestrix-replay: cannot read " << arguments->path << "\n";
        return 1;
    }

    kestrix::TerminalOptions options;
    options.rows = arguments->rows;
    options.cols = arguments->cols;
    kestrix::Terminal terminal(nullptr, options);
    // Each pass goes to the same terminal, so with --repeat 3 the second and third start from the
    // state the previous one left.
    for (int i = 0; i < arguments->repeat; ++i) {
        terminal.feed(*bytes);
    }
    for (const std::string& row : kestrix::ScreenSnapshot::rows(terminal)) {
        std::cout << row << "\n";
    }
    const auto [x, y] = terminal.getCursorLocation();
    // Row first, then column: x 10 and y 3 print as "cursor 3 10".
    std::cout << "cursor " << y << " " << x << "\n";
    return 0;
}
