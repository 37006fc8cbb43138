/*
 * Answers window manipulation requests by matching the parameters against a table of accepted
 * forms. Plain commands go to the delegate, while size reports may be answered by it or fall back
 * to values computed from the grid. Label queries and the title stacks are handled here without
 * asking the delegate, though none of this runs when no delegate is set. A request that fits
 * nothing is logged.
 */
#include "Kestrix/engine/Terminal.h"

namespace kestrix {

namespace {

using WindowOp = WindowManipulationCommand::Kind;

// Only the first leadingCount values are compared, so the 0 in {3, 0} with a count of 1 is
// padding, while in {9, 0} with a count of 2 it must match. The exact length separates 14 from
// 14;2.
struct WindowForm {
    std::array<int64_t, 2> leading;
    size_t leadingCount;
    size_t length;
    WindowOp kind;
};

// The request forms: exactly this many parameters, starting with these values.
constexpr std::array<WindowForm, 21> windowForms{{
    {{1, 0}, 1, 1, WindowOp::deiconifyWindow},
    {{2, 0}, 1, 1, WindowOp::iconifyWindow},
    {{3, 0}, 1, 3, WindowOp::moveWindowTo},
    {{4, 0}, 1, 3, WindowOp::resizeWindowTo},
    {{5, 0}, 1, 1, WindowOp::bringToFront},
    {{6, 0}, 1, 1, WindowOp::sendToBack},
    {{7, 0}, 1, 1, WindowOp::refreshWindow},
    {{8, 0}, 1, 3, WindowOp::resizeTerminal},
    {{9, 0}, 2, 2, WindowOp::restoreMaximizedWindow},
    {{9, 1}, 2, 2, WindowOp::maximizeWindow},
    {{9, 2}, 2, 2, WindowOp::maximizeWindowVertically},
    {{9, 3}, 2, 2, WindowOp::maximizeWindowHorizontally},
    {{10, 0}, 2, 2, WindowOp::undoFullScreen},
    {{10, 1}, 2, 2, WindowOp::switchToFullScreen},
    {{10, 2}, 2, 2, WindowOp::toggleFullScreen},
    {{14, 0}, 1, 1, WindowOp::reportTextAreaPixelDimension},
    {{14, 2}, 2, 2, WindowOp::reportTerminalWindowPixelDimension},
    {{15, 0}, 1, 1, WindowOp::reportSizeOfScreenInPixels},
    {{16, 0}, 1, 1, WindowOp::reportCellSizeInPixels},
    {{18, 0}, 1, 1, WindowOp::reportTextAreaCharacters},
    {{19, 0}, 1, 1, WindowOp::reportScreenSizeCharacters},
}};

bool isSizeReport(WindowOp kind) {
    // Relies on the report kinds being contiguous in the enum. A kind inserted between these two
    // would be treated as a size report.
    return kind >= WindowOp::reportTextAreaPixelDimension && kind <= WindowOp::reportScreenSizeCharacters;
}

// Pixel and character sizes a host sends are clamped before they reach the delegate.
int windowArgument(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, 0, Terminal::countLimit));
}

} // namespace

// XTWINOPS
void Terminal::cmdWindowOptions(Params pars) {
    TerminalDelegate* host = delegate();
    if (host == nullptr) {
        return;
    }
    const auto matches = [&](const WindowForm& form) {
        // The length is checked first, which keeps the comparison within pars, as leadingCount is
        // never above length in the table.
        return pars.size() == form.length &&
               std::equal(pars.begin(),
                          pars.begin() + static_cast<std::ptrdiff_t>(form.leadingCount),
                          form.leading.begin());
    };
    for (const WindowForm& form : windowForms) {
        if (!matches(form)) {
            continue;
        }
        WindowManipulationCommand command{form.kind, 0, 0};
        if (form.kind == WindowOp::moveWindowTo) {
            command.first = windowArgument(pars[1]);
            command.second = windowArgument(pars[2]);
        } else if (form.kind == WindowOp::resizeWindowTo || form.kind == WindowOp::resizeTerminal) {
            // Sent as height ; width, handed on as width, height.
            command.first = windowArgument(pars[2]);
            // For example, 8;24;80 reaches the delegate as 80, 24.
            command.second = windowArgument(pars[1]);
        }
        if (isSizeReport(form.kind)) {
            sendWindowSizeReport(*host, command);
        } else {
            host->windowCommand(*this, command);
        }
        return;
    }
    const auto titleOperation = [&](int64_t op) {
        // Accepts 22;1 or 22;0;0, but a third parameter is allowed only when both values are 0, so
        // 22;2;0 ends up in the log.
        return pars.size() >= 2 && pars.size() <= 3 && pars[0] == op &&
               (pars.size() == 2 || (pars[1] == 0 && pars[2] == 0));
    };
    if (pars.size() == 1 && (pars[0] == 20 || pars[0] == 21)) {
        // Labels are answered empty: a title can carry text a program should not read back.
        sendResponse(std::string(oscIntroducer()) + (pars[0] == 20 ? "L" : "l") +
                     std::string(stringTerminator()));
    } else if (titleOperation(22) && pars[1] >= 0 && pars[1] <= 2) {
        // 0 selects both titles, 1 only the icon title and 2 only the window title, so each stack
        // is skipped for the other's number. Popping below follows the same rule.
        if (pars[1] != 1) {
            pushTitle(terminalTitleStack, terminalTitle);
        }
        if (pars[1] != 2) {
            pushTitle(terminalIconStack, iconTitle);
        }
    } else if (titleOperation(23) && pars[1] >= 0 && pars[1] <= 2) {
        if (pars[1] != 1) {
            popTitle(false);
        }
        if (pars[1] != 2) {
            popTitle(true);
        }
    } else {
        log("Unhandled Window command: " + decimalList(pars));
    }
}

void Terminal::sendWindowSizeReport(TerminalDelegate& host,
                                    const WindowManipulationCommand& command) {
    // Bytes supplied by the delegate are sent unchanged as the complete reply, so they must
    // already include the introducer and terminator.
    if (const std::optional<std::vector<uint8_t>> own = host.windowCommand(*this, command)) {
        sendResponse(std::string_view(reinterpret_cast<const char*>(own->data()), own->size()));
        return;
    }
    const auto cellSize = [&] {
        // Without a cell size from the delegate, 10 by 16 pixels is assumed, so pixel reports
        // still get an answer.
        return host.cellSizeInPixels(*this).value_or(std::pair<int, int>{10, 16});
    };
    const auto answer = [&](int kind, int64_t first, int64_t second) {
        sendResponse(std::string(csiIntroducer()) + std::to_string(kind) + ";" +
                     std::to_string(first) + ";" + std::to_string(second) + "t");
    };
    switch (command.kind) {
    case WindowOp::reportTextAreaPixelDimension:
    case WindowOp::reportTerminalWindowPixelDimension:
    case WindowOp::reportSizeOfScreenInPixels: {
        const auto [cw, ch] = cellSize();
        // Height precedes width in the reply. A grid of 24 rows and 80 columns with the assumed
        // cells reports 384;800. The screen request returns the same grid size under code 5, and
        // the products are computed in 64 bits so they cannot overflow int.
        answer(command.kind == WindowOp::reportSizeOfScreenInPixels ? 5 : 4, int64_t{rows_} * ch,
               int64_t{cols_} * cw);
        return;
    }
    case WindowOp::reportCellSizeInPixels: {
        const auto [cw, ch] = cellSize();
        answer(6, ch, cw);
        return;
    }
    case WindowOp::reportTextAreaCharacters:
        answer(8, rows_, cols_);
        return;
    default: // reportScreenSizeCharacters
        answer(9, rows_, cols_);
        return;
    }
}

void Terminal::pushTitle(std::vector<std::string>& stack, const std::string& title) {
    // A full stack drops its oldest entry, so a program that pushes without popping cannot grow it
    // without bound.
    if (stack.size() >= maxTitleStackDepth) {
        stack.erase(stack.begin());
    }
    stack.push_back(title);
}

void Terminal::popTitle(bool icon) {
    std::vector<std::string>& stack = icon ? terminalIconStack : terminalTitleStack;
    if (stack.empty()) {
        return;
    }
    // The title is moved out before the entry is destroyed, so the setter receives a string that
    // stays valid and sees the stack already shortened. Popping an empty stack leaves the current
    // title alone.
    std::string title = std::move(stack.back());
    stack.pop_back();
    if (icon) {
        setIconTitle(title);
    } else {
        setTitle(title);
    }
}

} // namespace kestrix
