// Throughput of a real child's output through a pseudo-terminal into the engine: `cat` of a
// 100 MB file under a headless terminal, from start to the exit report.
#include "Kestrix/engine/HeadlessTerminal.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

namespace {

constexpr long fileBytes = 100L * 1024 * 1024;

// A temporary file of shell-like output: plain lines, some coloured, some wide text.
class SampleFile {
public:
    SampleFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestrix-cat-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        close(fd);
        path_ = pattern;
        const std::string block =
            "drwxr-xr-x  2 agent agent  4096 Dec 16 20:41 src/Kestrix/buffer\r\n"
            "\x1b[32m+ added line\x1b[0m with some context after it\r\n"
            "\x1b[1;31merror:\x1b[0m expected ';' after expression at main.cpp:42:17\r\n"
            "\xe4\xb8\xad\xe6\x96\x87 output \xe2\x9c\x93 done\r\n";
        std::ofstream out(path_, std::ios::binary);
        for (long written = 0; written < fileBytes; written += static_cast<long>(block.size())) {
            out << block;
        }
    }
    ~SampleFile() { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }
    long size() const { return static_cast<long>(std::filesystem::file_size(path_)); }

private:
    std::string path_;
};

void BM_CatThroughHeadlessTerminal(benchmark::State& state) {
    const SampleFile file;
    kestrix::TerminalOptions options;
    options.cols = static_cast<int>(state.range(0));
    options.rows = 50;
    for (auto _ : state) {
        std::promise<void> ended;
        kestrix::HeadlessTerminal terminal({}, options,
                                           [&](std::optional<int32_t>) { ended.set_value(); });
        terminal.process().startProcess("/bin/cat", {file.path()});
        ended.get_future().wait();
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_CatThroughHeadlessTerminal)
    ->Arg(80)
    ->Arg(200)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
