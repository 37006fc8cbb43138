#pragma once

#include "Kestrix/buffer/Position.h"

#include <optional>
#include <string>

namespace kestrix {

class Buffer;
class Terminal;

// The one text selection of a terminal, in buffer rows of its active buffer (0 = oldest kept
// row). `start` is the anchor and `end` the moving end, in the order the user made them. Every
// change is announced through the terminal delegate's selectionChanged.
class SelectionService {
public:
    enum class SelectionMode { character, word, row };

    static constexpr char32_t nullChar = U'\0';

    explicit SelectionService(Terminal& terminal);

    bool active() const { return active_; }
    // Announces a change; deactivating also clears the pivot.
    void setActive(bool value);

    // Clamped from above to the buffer's last column and line.
    void setSelection(Position start, Position end);
    void setSoftStart(Position bufferPosition);
    void startSelection();
    // Shift-click: a selection turns about its far end when the position crosses the anchor.
    void shiftExtend(Position bufferPosition);
    void dragExtend(Position bufferPosition);
    // Double click: a run of blanks, of empty cells or of word characters, or a balanced
    // bracket expression.
    void selectWordOrExpression(Position at, Buffer& in);
    // Triple click.
    void select(int row);
    void selectAll();
    // The selected text, logical lines joined by "\n", wrapped rows joined without one.
    std::string getSelectedText() const;
    std::string debugDescription() const;

    bool hasSelectionRange = false;
    Position start;
    std::optional<Position> pivot = Position{};
    Position end;
    bool selectingRows = false;
    SelectionMode selectionMode = SelectionMode::character;

private:
    char32_t characterAt(Buffer& buffer, Position position) const;
    // The column where the run containing the position ends (forward) or begins (backward),
    // while in word mode; the given column otherwise.
    int extendedColumn(Position position);
    void selectRun(Buffer& buffer, Position position, bool (*inRun)(char32_t));
    void balancedSearchForward(Buffer& buffer, Position position);
    void balancedSearchBackward(Buffer& buffer, Position position);
    void finishChange(Position newEnd);
    void notify();

    Terminal& terminal_;
    bool active_ = false;
};

} // namespace kestrix
