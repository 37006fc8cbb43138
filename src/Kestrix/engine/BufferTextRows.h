#pragma once

#include "Kestrix/buffer/BufferLine.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kestrix {

// Where each row's text lies in the last whole-buffer text written with it, and which line, at
// which generation, it was read from: the next text copies the rows whose line has not changed
// since and reads only the others.
class BufferTextRows {
public:
    struct Row {
        std::uint64_t identity = 0;
        std::uint64_t generation = 0;
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    // Starts a text of the rows kept so far; a previous text of another length than the one they
    // were written into is not theirs, and nothing is copied from it.
    void begin(std::size_t previousLength);
    // Notes for the next row of the text where the line's text lay in the previous text, when it
    // has not changed since, and returns it.
    const Row* plan(const BufferLine& line);
    // What plan noted for each row since begin: nullptr for a row to be read.
    const std::vector<const Row*>& planned() const { return plan_; }
    // Rows of the new text, in order, from the first on; they become those kept on commit, for a
    // text of that length.
    void startText();
    void add(Row row) { next_.push_back(row); }
    void commit(std::size_t length);

private:
    const Row* lookUp(std::uint64_t identity);

    std::vector<Row> rows_;
    std::vector<const Row*> plan_;
    std::vector<Row> next_;
    std::size_t length_ = 0;
    bool usable_ = false;
    // Rows usually come back in the same order, shifted by scrolling: the row after the last one
    // found is tried first and the index by identity is built only when that fails.
    std::size_t expected_ = 0;
    std::unordered_map<std::uint64_t, std::size_t> byIdentity_;
    bool indexed_ = false;
};

} // namespace kestrix
