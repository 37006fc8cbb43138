// Find commands of TerminalView and the wiring of its find bar.

#include "Kestrix/view/TerminalView.h"

#include "Kestrix/engine/SearchService.h"
#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/FindPasteboard.h"
#include "Kestrix/view/TerminalFindBarView.h"

#include <QLineEdit>
#include <QPointer>

namespace kestrix {

bool TerminalView::findNext(const std::string& term, const SearchOptions& options,
                            bool scrollToResult) {
    return find(term, options, scrollToResult, true);
}

bool TerminalView::findPrevious(const std::string& term, const SearchOptions& options,
                                bool scrollToResult) {
    return find(term, options, scrollToResult, false);
}

// Records the selection as it stood before the search in lastSelection, then makes the hit the new
// selection. A failed search drops the selection and leaves the scroll position alone.
bool TerminalView::find(const std::string& term, const SearchOptions& options, bool scrollToResult,
                        bool forward) {
    if (selection_->active()) {
        const Position a = selection_->start;
        const Position b = selection_->end;
        // The end may lie before the start, so the two are put in order before the search service
        // gets them.
        const bool ordered = Position::compare(a, b) != Position::compareResult::after;
        search_->lastSelection = ordered ? SearchSelection{a, b} : SearchSelection{b, a};
    } else {
        search_->lastSelection.reset();
    }
    const auto hit =
        forward ? search_->findNext(term, options) : search_->findPrevious(term, options);
    if (!hit) {
        deactivateSelection();
        return false;
    }
    const int w = std::max(1, terminal_->cols());
    // The hit is laid out on one running cell index so that it can wrap over several rows. With 80
    // columns, a hit at row 5, column 78, size 4 gives n = 482, so the end is column 2 of row 6,
    // one past the last cell. 64 bits keep row times width from overflowing, and w is at least 1
    // because n is divided by it.
    const int64_t n = int64_t(hit->row) * w + hit->col + hit->size;
    const Position end =
        hit->size == 0 ? Position{hit->col, hit->row} : Position{int(n % w), int(n / w)};
    selection_->setSelection({hit->col, hit->row}, end);
    if (scrollToResult) {
        scrollToReveal(hit->row);
    }
    return true;
}

void TerminalView::deactivateSelection() {
    if (selection_->active()) {
        selection_->setActive(false);
        selection_->selectionMode = SelectionService::SelectionMode::character;
    }
}

void TerminalView::clearSearch() {
    search_->reset();
    deactivateSelection();
}

// Leaves the view where it is if the row is already visible. Otherwise the row is put in the
// middle: with 24 rows, row 100 gives a top of 88, cut to the range from 0 to maxTop.
void TerminalView::scrollToReveal(int row) {
    const int rows = terminal_->rows();
    if (terminal_->isCurrentBufferAlternate() || rows < 1) {
        return;
    }
    const Buffer& buffer = terminal_->buffer();
    const int top = buffer.yDisp();
    if (row >= top && row <= top + rows - 1) {
        return;
    }
    const int maxTop = std::max(0, buffer.lines().count() - rows);
    scrollTo(std::clamp(row - rows / 2, 0, maxTop), true);
}

// Creates the bar on first use, hidden and as a child of this view, which therefore deletes it.
// The callbacks hold a QPointer, so a late call after the view's destruction does nothing.
TerminalFindBarView& TerminalView::ensureFindBar() {
    if (findBar_ != nullptr) {
        return *findBar_;
    }
    findBar_ = new TerminalFindBarView(this);
    findBar_->hide();
    const QPointer<TerminalView> self(this);
    findBar_->onSearchChanged = [self](const QString& text) {
        if (self) {
            self->handleFindBarSearchChanged(text);
        }
    };
    findBar_->onFindNext = [self] {
        if (self) {
            self->performFind(true);
        }
    };
    findBar_->onFindPrevious = [self] {
        if (self) {
            self->performFind(false);
        }
    };
    findBar_->onClose = [self] {
        if (self) {
            self->hideFindBar();
        }
    };
    findBar_->onOptionsChanged = [self](const SearchOptions& options) {
        if (!self) {
            return;
        }
        self->findBarOptions = options;
        if (!self->findBarTerm.empty()) {
            self->findNext(self->findBarTerm, options, true);
        }
    };
    layoutFindBar();
    return *findBar_;
}

void TerminalView::layoutFindBar() {
    if (findBar_ == nullptr) {
        return;
    }
    constexpr int margin = 8;
    constexpr int maxWidth = 520;
    const int available = std::max(0, width() - 2 * margin);
    // The bar never exceeds the space between the margins. In a view 400 wide, a hint of 600 is
    // cut to 384 and the bar starts at x = 8.
    const int barWidth = std::min({maxWidth, available, std::max(findBar_->sizeHint().width(), 0)});
    findBar_->setGeometry(width() - margin - barWidth, margin, barWidth,
                          findBar_->sizeHint().height());
    findBar_->raise();
}

void TerminalView::hideFindBar() {
    if (findBar_ != nullptr) {
        findBar_->hide();
    }
    // Focus returns to the terminal even if no bar was ever created.
    setFocus(Qt::OtherFocusReason);
}

void TerminalView::showFindBar(bool prefillSelection) {
    TerminalFindBarView& bar = ensureFindBar();
    layoutFindBar();
    bar.show();
    std::optional<QString> term;
    if (prefillSelection) {
        // The text is read before the search below, which replaces the selection.
        const QString selected = QString::fromStdString(selection_->getSelectedText());
        if (selection_->active() && !selected.isEmpty()) {
            term = selected;
        }
    }
    if (!term) {
        term = FindPasteboard::string();
    }
    if (term) {
        bar.searchField()->setText(*term);
        // The direct call runs the search whether or not setText reports a change.
        handleFindBarSearchChanged(*term);
    }
    bar.searchField()->setFocus(Qt::OtherFocusReason);
}

// An empty term ends the search but is not written to the pasteboard, which keeps its last term.
void TerminalView::handleFindBarSearchChanged(const QString& term) {
    findBarTerm = term.toStdString();
    if (!term.isEmpty()) {
        FindPasteboard::setString(term);
        findNext(findBarTerm, findBarOptions, true);
    } else {
        search_->reset();
        deactivateSelection();
    }
}

void TerminalView::performFind(bool next) {
    const bool barVisible = findBar_ != nullptr && findBar_->isVisible();
    // A visible bar wins even when its field is empty: the command then does nothing and does not
    // fall back to the pasteboard.
    const std::optional<QString> term =
        barVisible ? std::optional(findBar_->searchField()->text()) : FindPasteboard::string();
    if (!term || term->isEmpty()) {
        return;
    }
    FindPasteboard::setString(*term);
    // A hidden bar still supplies its options; the defaults apply only before one exists.
    const SearchOptions options = findBar_ != nullptr ? findBar_->options() : SearchOptions{};
    if (next) {
        findNext(term->toStdString(), options, true);
    } else {
        findPrevious(term->toStdString(), options, true);
    }
}

void TerminalView::setFindPasteboardFromSelection() {
    const QString selected = QString::fromStdString(selection_->getSelectedText());
    if (!selected.isEmpty()) {
        FindPasteboard::setString(selected);
    }
}

void TerminalView::performFindPanelAction(EditAction action) {
    switch (action) {
    case EditAction::showFind:
        showFindBar(true);
        break;
    case EditAction::findNext:
        performFind(true);
        break;
    case EditAction::findPrevious:
        performFind(false);
        break;
    case EditAction::useSelectionForFind:
        setFindPasteboardFromSelection();
        // The pasteboard is filled first, so showFindBar finds the term there if the selection is
        // no longer active.
        showFindBar(true);
        break;
    case EditAction::hideFind:
        hideFindBar();
        break;
    default:
        break;
    }
}

} // namespace kestrix
