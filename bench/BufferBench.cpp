// Memory and speed of the terminal buffer: cell layout, scrolling a full scrollback ring without
// heap traffic, and the resident size of a full 50,000-row scrollback.
#include "Kestrix/buffer/Buffer.h"
#include "Kestrix/buffer/UnicodeUtil.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

// Measures what the terminal buffer costs in memory and time, with compile-time limits on cell
// size and run-time counters for heap and resident growth. The replaced global operator new feeds
// two atomic totals, and benchmarks read them before and after a stretch of work and report the
// difference. The scrollback benchmarks share one path: fillScrollback pushes printed rows until
// the ring is full, then scrollAndPrint recycles rows in that ring.
static_assert(std::is_trivially_copyable_v<kestrix::CharData>, "cells must be plain values");
// At this limit, 50,000 rows of 80 cells take at most 96,000,000 bytes for the cells alone.
static_assert(sizeof(kestrix::CharData) <= 24, "a cell must fit in 24 bytes");
static_assert(sizeof(kestrix::Attribute::Color) == 4, "a colour is a tag and three bytes");

namespace {

// Both totals only grow, since operator delete subtracts nothing. Relaxed ordering is enough
// because no other data is published through them.
std::atomic<std::size_t> allocationCount{0};
std::atomic<std::size_t> allocatedBytes{0};

} // namespace

// Every heap allocation of the process goes through here, so the benchmarks can count them.
void* operator new(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    // malloc(0) may return null, which would be mistaken for exhaustion here, so a zero-size
    // request asks for one byte.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using kestrix::Attribute;
using kestrix::Buffer;

constexpr int scrollbackRows = 50000;
constexpr int columns = 80;
constexpr int screenRows = 24;

constexpr std::string_view sampleText =
    "drwxr-xr-x  2 agent agent  4096 Dec 16 20:41 src/Kestrix/buffer  # listing of the tree....";

// The sample text repeated to the row's width.
std::span<const std::uint8_t> sampleRow(int cols = columns) {
    // Built once, on the first call, so later calls allocate nothing and the returned span stays
    // valid. Twelve copies of the 90-character sample give 1080 bytes, and a wider request is cut
    // to that length.
    static const std::string text = [] {
        std::string repeated;
        while (repeated.size() < 1000) {
            repeated += sampleText;
        }
        return repeated;
    }();
    return {reinterpret_cast<const std::uint8_t*>(text.data()),
            static_cast<std::size_t>(std::min<int>(cols, static_cast<int>(text.size())))};
}

// One line feed at the bottom of a full screen: the oldest row becomes the new bottom row.
void scrollAndPrint(Buffer& buffer, const Attribute& attribute) {
    buffer.lines().recycle(attribute);
    buffer.setX(0);
    buffer.insertAsciiRun(sampleRow(), attribute);
}

// A normal buffer whose ring holds a full scrollback of printed rows.
void fillScrollback(Buffer& buffer, const Attribute& attribute) {
    const std::span<const std::uint8_t> row = sampleRow(buffer.cols());
    buffer.fillViewportRows();
    while (!buffer.lines().isFull()) {
        buffer.lines().push(buffer.getBlankLine(attribute));
        // Keeps the last 24 rows as the screen: with 25 rows the base is 1, and cursor row 23 then
        // corresponds to index 24, the row just pushed.
        buffer.setYBase(buffer.lines().count() - screenRows);
        buffer.setY(screenRows - 1);
        buffer.setX(0);
        buffer.insertAsciiRun(row, attribute);
    }
    buffer.setYDisp(buffer.yBase());
}

// Scans the status file by the first word of each line and converts the kibibyte figure to bytes,
// so 2048 becomes 2,097,152. Returns -1 if the file or the key is absent.
long residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kibibytes = 0;
            status >> kibibytes;
            return kibibytes * 1024;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

void BM_CellLayout(benchmark::State& state) {
    kestrix::CharData cell;
    for (auto _ : state) {
        kestrix::CharData copy = cell;
        benchmark::DoNotOptimize(copy);
        // Changing the source on each pass keeps the copy from being treated as a constant.
        cell.code += 1;
    }
    state.counters["sizeof_CharData"] = static_cast<double>(sizeof(kestrix::CharData));
    state.counters["sizeof_Attribute"] = static_cast<double>(sizeof(Attribute));
    state.counters["sizeof_Color"] = static_cast<double>(sizeof(Attribute::Color));
}
BENCHMARK(BM_CellLayout);

void BM_FullScrollbackResidentBytes(benchmark::State& state) {
    for (auto _ : state) {
        // Hand freed heap back to the system first, so the growth below is this buffer's own.
        malloc_trim(0);
        const long residentBefore = residentBytes();
        const std::size_t heapBefore = allocatedBytes.load();
        Buffer buffer(static_cast<int>(state.range(0)), screenRows, 8, scrollbackRows);
        fillScrollback(buffer, Attribute{});
        const long residentAfter = residentBytes();
        const double rows = buffer.lines().count();
        state.counters["rows"] = rows;
        state.counters["resident_bytes"] = static_cast<double>(residentAfter - residentBefore);
        // Counts bytes requested during construction and filling, including any released again
        // meanwhile, so it can exceed the memory still held.
        state.counters["heap_bytes"] = static_cast<double>(allocatedBytes.load() - heapBefore);
        state.counters["heap_bytes_per_row"] =
            static_cast<double>(allocatedBytes.load() - heapBefore) / rows;
        benchmark::DoNotOptimize(buffer);
    }
}
// Runs at widths 80 and 200, with one iteration each because every pass rebuilds the whole
// scrollback and overwrites the counters.
BENCHMARK(BM_FullScrollbackResidentBytes)
    ->Arg(columns)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_ScrollFullRing(benchmark::State& state) {
    Buffer buffer(columns, screenRows, 8, scrollbackRows);
    const Attribute attribute;
    fillScrollback(buffer, attribute);
    for (int i = 0; i < 1000; ++i) {
        scrollAndPrint(buffer, attribute); // warm-up
    }
    // Taken after the fill and warm-up, so their allocations stay out of the result.
    const std::size_t before = allocationCount.load();
    for (auto _ : state) {
        scrollAndPrint(buffer, attribute);
    }
    // Read before the counters are stored, because inserting into that map can itself allocate.
    const std::size_t allocations = allocationCount.load() - before;
    state.counters["heap_allocations"] = static_cast<double>(allocations);
    state.counters["rows_scrolled"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // A single allocation in the timed loop marks the run as failed, making this a check as well
    // as a measurement.
    if (allocations != 0) {
        state.SkipWithError("scrolling a full ring allocated on the heap");
    }
}
BENCHMARK(BM_ScrollFullRing);

void BM_InsertAsciiRun(benchmark::State& state) {
    Buffer buffer(columns, screenRows, 8, std::nullopt);
    buffer.fillViewportRows();
    const Attribute attribute;
    for (auto _ : state) {
        // Each pass rewrites the same row from column 0, so no scrolling enters the timing.
        buffer.setX(0);
        benchmark::DoNotOptimize(buffer.insertAsciiRun(sampleRow(), attribute));
    }
    state.SetBytesProcessed(state.iterations() * columns);
}
BENCHMARK(BM_InsertAsciiRun);

void BM_ColumnWidth(benchmark::State& state) {
    // Mixes ASCII, an accented letter, a combining mark, a CJK ideograph, an emoji, a variation
    // selector, a box-drawing line and a Hangul syllable, so the timing doesn't reflect just one
    // kind of character.
    constexpr char32_t samples[] = {U'a', 0x00E9, 0x0301, 0x4E2D, 0x1F600, 0xFE0F, 0x2500, 0xAC00};
    for (auto _ : state) {
        int total = 0;
        for (const char32_t rune : samples) {
            total += kestrix::UnicodeUtil::columnWidth(rune);
        }
        benchmark::DoNotOptimize(total);
    }
    // Each pass counts as eight items, giving a rate per lookup.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(std::size(samples)));
}
BENCHMARK(BM_ColumnWidth);

} // namespace

BENCHMARK_MAIN();
