/*
 * Keeps a terminal's selection as an anchor and a moving end, and changes it for clicks, drags and
 * whole-row or whole-buffer commands. A double click looks at the character under it and picks a
 * run of like cells or a bracket scan; in word mode, later extensions snap to runs by the same
 * predicates. Methods that move the selection set its ends and flags before they call notify,
 * because the delegate is called directly and may read them. The text is not stored but fetched
 * from the terminal on demand.
 */
#include "Kestrix/engine/SelectionService.h"

#include "Kestrix/engine/Terminal.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <vector>

namespace kestrix {

namespace {

using RunPredicate = bool (*)(char32_t);

bool isLetterOrNumber(char32_t c) {
    // U_GET_GC_MASK yields a single bit for the character's general category, so one test covers
    // every kind of letter and number.
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool isWordCharacter(char32_t c) {
    return isLetterOrNumber(c) || c == U'.' || c == U'_' || c == U'-';
}

bool isNull(char32_t c) {
    return c == SelectionService::nullChar;
}

bool isSpace(char32_t c) {
    return c == U' ';
}

// The run a click or a word-mode extension spreads over, by the character under it.
RunPredicate runPredicate(char32_t c) {
    if (isNull(c)) {
        return isNull;
    }
    if (isSpace(c)) {
        return isSpace;
    }
    // Punctuation joins a word only when reached from a letter or number: a click on the b of
    // "a.b-c" takes all five characters, while a click on the dot starts no run.
    return isLetterOrNumber(c) ? isWordCharacter : nullptr;
}

struct BracketPair {
    char32_t opener;
    char32_t closer;
};
constexpr std::array<BracketPair, 3> bracketPairs{{{U'(', U')'}, {U'[', U']'}, {U'{', U'}'}}};

// The closing partner of an opening bracket, or 0.
char32_t closerOf(char32_t c) {
    const auto* pair = std::find_if(bracketPairs.begin(), bracketPairs.end(),
                                    [c](const BracketPair& p) { return p.opener == c; });
    return pair == bracketPairs.end() ? 0 : pair->closer;
}

// The opening partner of a closing bracket, or 0.
char32_t openerOf(char32_t c) {
    const auto* pair = std::find_if(bracketPairs.begin(), bracketPairs.end(),
                                    [c](const BracketPair& p) { return p.closer == c; });
    return pair == bracketPairs.end() ? 0 : pair->opener;
}

// Feeds one character to a bracket matcher; true when it closes the outermost bracket.
bool closesOutermost(std::vector<char32_t>& expected, char32_t c, char32_t (*partner)(char32_t)) {
    // The stack holds the partners still awaited, innermost last. A closer other than the awaited
    // one is ignored, so in "(a]b)" the ] changes nothing and the final ) returns true.
    if (const char32_t other = partner(c)) {
        expected.push_back(other);
        return false;
    }
    if (!expected.empty() && c == expected.back()) {
        expected.pop_back();
        return expected.empty();
    }
    return false;
}

std::string boolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

SelectionService::SelectionService(Terminal& terminal) : terminal_(terminal) {}

void SelectionService::setActive(bool value) {
    if (value != active_) {
        active_ = value;
        notify();
    }
    // Done even when the flag was already false, so no pivot outlives a deactivation.
    if (!value) {
        pivot.reset();
    }
}

void SelectionService::setSelection(Position newStart, Position newEnd) {
    const Buffer& buffer = terminal_.buffer();
    const int lastColumn = buffer.cols() - 1;
    const int lastLine = buffer.lines().count() - 1;
    // The inner max keeps the row at 0 when the buffer has no lines; negative input passes through
    // unchanged.
    start = {std::min(newStart.col, lastColumn), std::min(newStart.row, std::max(0, lastLine))};
    end = {std::min(newEnd.col, lastColumn), std::min(newEnd.row, std::max(0, lastLine))};
    hasSelectionRange = start != end;
    // Set directly, because going through setActive could announce the same change twice.
    active_ = true;
    notify();
}

void SelectionService::setSoftStart(Position bufferPosition) {
    start = bufferPosition;
    end = bufferPosition;
    active_ = true;
    hasSelectionRange = false;
    notify();
}

void SelectionService::startSelection() {
    // Collapses onto the anchor already set and leaves word or row mode, so a following drag
    // extends cell by cell.
    end = start;
    selectingRows = false;
    selectionMode = SelectionMode::character;
    active_ = true;
    hasSelectionRange = false;
    notify();
}

void SelectionService::shiftExtend(Position bufferPosition) {
    // Worked out before the anchor can move, as extendedColumn compares with start to choose its
    // direction.
    const Position newEnd{extendedColumn(bufferPosition), bufferPosition.row};
    const Position::compareResult direction = Position::compare(start, end);
    const Position::compareResult side = Position::compare(newEnd, start);
    if ((direction == Position::compareResult::before && side == Position::compareResult::before) ||
        (direction == Position::compareResult::after && side == Position::compareResult::after)) {
        // With columns 10 to 20 selected from left to right, a shift-click at column 5 of that row
        // makes 20 the anchor, leaving 5 to 20 selected.
        start = end;
    }
    finishChange(newEnd);
}

void SelectionService::dragExtend(Position bufferPosition) {
    finishChange({extendedColumn(bufferPosition), bufferPosition.row});
}

void SelectionService::finishChange(Position newEnd) {
    end = newEnd;
    hasSelectionRange = start != end;
    active_ = true;
    notify();
}

int SelectionService::extendedColumn(Position position) {
    if (selectionMode != SelectionMode::word) {
        return position.col;
    }
    Buffer& buffer = terminal_.buffer();
    const RunPredicate inRun = runPredicate(characterAt(buffer, position));
    // Brackets and most other punctuation start no run, so the end stays at the given cell.
    if (inRun == nullptr) {
        return position.col;
    }
    int col = position.col;
    // Going backward, the end lands on the first cell of the run; going forward, one past its last
    // cell, which can equal the column count. A run stays within its row.
    if (Position::compare(position, start) == Position::compareResult::before) {
        while (col > 0 && inRun(characterAt(buffer, {col - 1, position.row}))) {
            --col;
        }
    } else {
        while (col < buffer.cols() && inRun(characterAt(buffer, {col, position.row}))) {
            ++col;
        }
    }
    return col;
}

void SelectionService::selectWordOrExpression(Position at, Buffer& in) {
    const Position position{std::clamp(at.col, 0, in.cols()), std::max(at.row, 0)};
    const char32_t c = characterAt(in, position);
    // Brackets are neither letters, numbers, blanks nor empty cells, so they match no run and
    // reach the scans below.
    if (const RunPredicate inRun = runPredicate(c)) {
        selectRun(in, position, inRun);
    } else if (closerOf(c) != 0) {
        balancedSearchForward(in, position);
    } else if (openerOf(c) != 0) {
        balancedSearchBackward(in, position);
    } else {
        // Any other character leaves an empty selection at the click, still active and in word
        // mode.
        start = position;
        end = position;
        hasSelectionRange = false;
    }
    selectionMode = SelectionMode::word;
    active_ = true;
    notify();
}

void SelectionService::selectRun(Buffer& buffer, Position position, RunPredicate inRun) {
    // left is inclusive and right exclusive: clicking the a of "x cat y", at column 3, gives 2 and
    // 5.
    int left = position.col;
    while (left > 0 && inRun(characterAt(buffer, {left - 1, position.row}))) {
        --left;
    }
    int right = position.col;
    while (right < buffer.cols() && inRun(characterAt(buffer, {right, position.row}))) {
        ++right;
    }
    start = {left, position.row};
    end = {right, position.row};
    hasSelectionRange = start != end;
}

// Within the visible screen only.
void SelectionService::balancedSearchForward(Buffer& buffer, Position position) {
    start = position;
    hasSelectionRange = start != end;
    const int lastVisibleRow = buffer.yDisp() + buffer.rows() - 1;
    if (position.row > lastVisibleRow) {
        return;
    }
    std::vector<char32_t> expected;
    for (int y = position.row; y <= lastVisibleRow; ++y) {
        // The first row is read from the clicked opener, whose partner is the first one pushed;
        // later rows are read from column 0.
        for (int x = y == position.row ? position.col : 0; x < buffer.cols(); ++x) {
            if (closesOutermost(expected, characterAt(buffer, {x, y}), closerOf)) {
                // One past the closer, so that the exclusive end takes it in.
                end = {x + 1, y};
                hasSelectionRange = start != end;
                return;
            }
        }
    }
    // No partner was found, so the selection collapses onto the bracket.
    start = position;
    end = position;
    hasSelectionRange = false;
}

// Up to the top of the scrollback.
void SelectionService::balancedSearchBackward(Buffer& buffer, Position position) {
    end = position;
    hasSelectionRange = start != end;
    std::vector<char32_t> expected;
    for (int y = position.row; y >= 0; --y) {
        for (int x = y == position.row ? position.col : buffer.cols() - 1; x >= 0; --x) {
            if (closesOutermost(expected, characterAt(buffer, {x, y}), openerOf)) {
                start = {x, y};
                // end still holds the clicked closer, and one column more takes it in: clicking
                // the ) of "(ab)" at column 3 selects 0 to 4.
                end = {end.col + 1, end.row};
                hasSelectionRange = start != end;
                return;
            }
        }
    }
    start = position;
    end = position;
    hasSelectionRange = false;
}

void SelectionService::select(int row) {
    const int cols = terminal_.buffer().cols();
    start = {0, row};
    end = {cols - 1, row};
    // The ends differ unless the buffer has a single column.
    hasSelectionRange = cols != 1;
    selectingRows = true;
    selectionMode = SelectionMode::row;
    active_ = true;
    notify();
}

void SelectionService::selectAll() {
    const Buffer& buffer = terminal_.buffer();
    start = {0, 0};
    // The row comes from maxLength and not from the present count, so it can lie past the last
    // line; getSelectedText relies on the terminal to clamp it.
    end = {buffer.cols() - 1, buffer.lines().maxLength() - 1};
    hasSelectionRange = end != Position{};
    active_ = true;
    notify();
}

// The terminal orders the ends, clamps the last row and joins the selected lines' fragments.
std::string SelectionService::getSelectedText() const {
    return terminal_.getText(start, end);
}

std::string SelectionService::debugDescription() const {
    return "[Selection (active=" + boolText(active_) + ", start=" + start.debugDescription() +
           " end=" + end.debugDescription() + " hasSR=" + boolText(hasSelectionRange) +
           " pivot=" + (pivot ? pivot->debugDescription() : "nil") + "]";
}

// The first scalar of the cell's character; rows outside the buffer read as empty cells.
char32_t SelectionService::characterAt(Buffer& buffer, Position position) const {
    // Callers do not check their rows, so a scan of a screen taller than the kept lines just reads
    // empty cells here.
    if (position.row < 0 || position.row >= buffer.lines().count()) {
        return nullChar;
    }
    const CharData cell = buffer.getCharAtBufferRelative(position);
    // Only interned clusters need the terminal's table; bracket scans may read a whole scrollback.
    if (cell.isSimpleRune()) {
        return cell.code == 0 ? nullChar : cell.getCharacter();
    }
    const std::u32string text = terminal_.character(cell.code);
    return text.empty() ? nullChar : text.front();
}

void SelectionService::notify() {
    // Without a delegate the selection changes silently.
    if (TerminalDelegate* delegate = terminal_.delegate()) {
        delegate->selectionChanged(terminal_);
    }
}

} // namespace kestrix
