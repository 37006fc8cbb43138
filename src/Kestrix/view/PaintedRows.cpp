/*
 * Keeps a copy of what each screen row was last given to show, so that a row can be compared with
 * a line and its repaint skipped. remember() stores the copy, forget() drops it, and shows()
 * answers true only when every stored part still matches.
 */
#include "Kestrix/view/PaintedRows.h"

namespace kestrix {

void PaintedRows::remember(int row, const BufferLine& line, const KittyCacheStamp& kitty) {
    if (row < 0) {
        return;
    }
    // Rows grow on demand: remembering row 5 first leaves rows 0 to 4 as nullopt, which shows()
    // reports as not matching.
    if (static_cast<std::size_t>(row) >= rows_.size()) {
        rows_.resize(static_cast<std::size_t>(row) + 1);
    }
    std::optional<Row>& shown = rows_[static_cast<std::size_t>(row)];
    if (!shown) {
        shown.emplace();
    }
    shown->identity = line.identity;
    shown->renderMode = line.renderMode;
    shown->images = line.images;
    shown->kitty = kitty;
    // The cells go into the row's storage of the last time: an agent's rows keep their length.
    shown->cells.resize(static_cast<std::size_t>(line.dataSize()));
    for (int col = 0; col < line.dataSize(); ++col) {
        shown->cells[static_cast<std::size_t>(col)] = cellOf(line, col);
    }
}

void PaintedRows::forget(int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < rows_.size()) {
        rows_[static_cast<std::size_t>(row)].reset();
    }
}

bool PaintedRows::shows(int row, const BufferLine& line, const KittyCacheStamp& kitty) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
        return false;
    }
    const std::optional<Row>& shown = rows_[static_cast<std::size_t>(row)];
    // Equal sizes are established here, before the loop below indexes the stored cells by the
    // line's columns.
    if (!shown || shown->identity != line.identity || shown->renderMode != line.renderMode ||
        shown->kitty != kitty || shown->images != line.images ||
        static_cast<int>(shown->cells.size()) != line.dataSize()) {
        return false;
    }
    for (int col = 0; col < line.dataSize(); ++col) {
        if (shown->cells[static_cast<std::size_t>(col)] != cellOf(line, col)) {
            return false;
        }
    }
    return true;
}

} // namespace kestrix
