#include "../../../fuzz/TerminalFuzzInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

const std::filesystem::path corpus = KESTRIX_FUZZ_CORPUS;

} // namespace

// Every saved fuzz input plays through the engine as the fuzzer plays it, so an input that once
// found a fault keeps guarding its fix in the ordinary build.
TEST(FuzzCorpus, EverySavedInputPlaysThrough) {
    int played = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes;
        for (char c; file.get(c);)
            bytes.push_back(static_cast<uint8_t>(c));
        SCOPED_TRACE(entry.path().filename().string());
        kestrix::fuzz::playTerminalInput(bytes);
        ++played;
    }
    EXPECT_GT(played, 10);
}
