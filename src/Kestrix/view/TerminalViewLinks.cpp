/*
 * Finds the link under a cell, decides whether a click opens it, and keeps the hover highlight and
 * the URL preview label in step with the pointer and the command modifier. A link is either
 * explicit or implicit, and the explicit match is tried first. In the hover modes
 * linkHighlightRange is shared state: updateHoverLink sets it, and linkForClick accepts only a
 * match equal to it. The highlight mode, commandActive and the terminal's mouse mode together
 * decide whether the widget tracks motion without a button.
 */
#include "Kestrix/view/TerminalView.h"

#include <QFontDatabase>
#include <QLabel>

#include <set>

namespace kestrix {

// Takes a buffer position, so at.row counts from the first buffer line, not from the top of the
// screen. A row outside the buffer gives nullopt, but a column outside is clamped: on a line of 80
// cells in an 80-column terminal, column 95 reads cell 79.
std::optional<std::string> TerminalView::payloadString(Position at) const {
    Buffer& buffer = terminal_->buffer();
    if (at.row < 0 || at.row >= buffer.lines().count()) {
        return std::nullopt;
    }
    const BufferLine& line = *buffer.lines()[at.row];
    // The smaller count bounds the index for both the line and the terminal. Zero has to leave
    // before the clamp below, whose upper bound would otherwise be -1.
    const int limit = std::min(line.capacity(), terminal_->cols());
    if (limit <= 0) {
        return std::nullopt;
    }
    const int col = std::clamp(at.col, 0, limit - 1);
    if (auto payload = line[col].getPayload()) {
        return payload;
    }
    // The empty right half of a wide character belongs to its left half.
    if (line[col].code == 0 && col > 0 && line[col - 1].width == 2) {
        return line[col - 1].getPayload();
    }
    return std::nullopt;
}

// Splits at the first semicolon, so any later one stays in the URL. "id=7:k=v;target" gives
// "target" with id=7 and k=v, ";target" gives no parameters, and a payload without a semicolon
// gives nullopt.
std::optional<std::pair<std::string, TerminalView::LinkParams>>
TerminalView::urlAndParamsFrom(std::string_view payload) {
    const size_t semicolon = payload.find(';');
    if (semicolon == std::string_view::npos) {
        return std::nullopt;
    }
    LinkParams params;
    const QString head = QString::fromUtf8(payload.data(), static_cast<qsizetype>(semicolon));
    for (const QString& piece : head.split(u':', Qt::SkipEmptyParts)) {
        const QStringList parts = piece.split(u'=', Qt::SkipEmptyParts);
        // Only a piece with one key and one value is kept: "a=b=c" splits into three parts and
        // "a=" into one, since empty parts are skipped. A repeated key keeps its last value.
        if (parts.size() == 2) {
            params[parts[0].toStdString()] = parts[1].toStdString();
        }
    }
    return std::pair{std::string(payload.substr(semicolon + 1)), std::move(params)};
}

// In the hover modes the result depends on linkHighlightRange, so updateHoverLink must have run
// for the same position first, as mouseReleaseEvent does. In the two always modes the highlight is
// not consulted and only explicit links count.
std::optional<std::pair<std::string, TerminalView::LinkParams>>
TerminalView::linkForClick(Position at, bool hasCommandModifier) {
    Buffer& buffer = terminal_->buffer();
    const auto resolved = terminal_->resolveLinkLocation(LinkLookupLocation::buffer(at), buffer);
    if (!resolved) {
        return std::nullopt;
    }
    std::optional<LinkMatch> match = terminal_->explicitLinkMatch(*resolved, buffer);
    if (!match) {
        match = terminal_->implicitLinkMatch(*resolved, buffer);
    }
    if (!match) {
        return std::nullopt;
    }
    // Whole row ranges are compared, so a click on a link other than the highlighted one does not
    // count.
    const bool highlighted = linkHighlightRange && *linkHighlightRange == match->rowRanges;
    bool counts = false;
    switch (linkHighlightMode_) {
    case LinkHighlightMode::hover:
        counts = highlighted;
        break;
    case LinkHighlightMode::hoverWithModifier:
        counts = hasCommandModifier && highlighted;
        break;
    case LinkHighlightMode::always:
        counts = match->isExplicit;
        break;
    case LinkHighlightMode::alwaysWithModifier:
        counts = match->isExplicit && hasCommandModifier;
        break;
    }
    if (!counts) {
        return std::nullopt;
    }
    if (match->isExplicit) {
        // The payload supplies the target and its parameters. If the cell has none, or it does not
        // split, the match's own text is returned without parameters.
        if (const auto payload = payloadString(at)) {
            if (auto link = urlAndParamsFrom(*payload)) {
                return link;
            }
        }
    }
    return std::pair{match->text, LinkParams{}};
}

// Marks the rows of both highlights for redrawing; the caller still has to queue the display. With
// yDisp 100, an old range on rows 120 and 121 and a new one on 121 mark screen rows 20 and 21,
// each once because the set merges duplicates.
void TerminalView::invalidateLinkHighlight(const std::optional<RowRanges>& oldRange,
                                           const std::optional<RowRanges>& newRange) {
    std::set<int> rows;
    for (const auto* ranges : {&oldRange, &newRange}) {
        if (*ranges) {
            for (const LinkMatch::RowRange& range : **ranges) {
                rows.insert(range.row);
            }
        }
    }
    const int yDisp = terminal_->buffer().yDisp();
    for (const int row : rows) {
        // Ranges hold buffer rows while updateLook is given screen rows; rows scrolled out of
        // sight are skipped.
        const int screenRow = row - yDisp;
        if (screenRow >= 0 && screenRow < terminal_->rows()) {
            terminal_->updateLook(screenRow, screenRow);
        }
    }
}

std::optional<std::string> TerminalView::getPayload(QPointF point) const {
    const Position grid = calculateMouseHit(point).grid;
    Buffer& buffer = terminal_->buffer();
    if (grid.row < 0 || grid.row >= buffer.lines().count()) {
        return std::nullopt;
    }
    const BufferLine& line = *buffer.lines()[grid.row];
    if (line.capacity() == 0) {
        return std::nullopt;
    }
    // Only the upper end needs a bound here, because calculateMouseHit never returns a negative
    // column.
    return line[std::min(grid.col, line.capacity() - 1)].getPayload();
}

// The first installed family in list order wins; without any of them the system's general font is
// used, also at 12 points.
QFont TerminalView::tryUrlFont() {
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"Optima", "Helvetica", "Helvetica Neue"}) {
        if (families.contains(QString::fromLatin1(name))) {
            return QFont(QString::fromLatin1(name), 12);
        }
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(12);
    return font;
}

// The label is built on first use and reused until turnOffUrlPreview drops it. A payload that does
// not split leaves a label already shown unchanged.
void TerminalView::previewUrl(const std::string& payload) {
    const auto link = urlAndParamsFrom(payload);
    if (!link) {
        return;
    }
    if (urlPreview_ == nullptr) {
        urlPreview_ = new QLabel(this);
        urlPreview_->setFont(tryUrlFont());
        // Without this QLabel would guess the format and could render a URL containing markup as
        // rich text.
        urlPreview_->setTextFormat(Qt::PlainText);
        urlPreview_->setAutoFillBackground(true);
        QPalette palette = urlPreview_->palette();
        // Foreground and background are swapped so that the label stands out from the terminal
        // text.
        palette.setColor(QPalette::Window, nativeFg_);
        palette.setColor(QPalette::WindowText, nativeBg_);
        urlPreview_->setPalette(palette);
        // Motion over the label must still reach the view, or hovering would stop where the label
        // lies.
        urlPreview_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    urlPreview_->setText(QString::fromStdString(link->first));
    // The size has to be settled first, since the move below uses the label's height.
    urlPreview_->adjustSize();
    // The bottom-left corner of the view.
    urlPreview_->move(0, QWidget::height() - urlPreview_->height());
    urlPreview_->show();
    urlPreview_->raise();
}

// commandOverride replaces commandActive for this one call, which lets a mouse release use the
// Ctrl state of its own event.
void TerminalView::updateHoverLink(Position at, std::optional<bool> commandOverride) {
    const bool always = linkHighlightMode_ == LinkHighlightMode::always ||
                        linkHighlightMode_ == LinkHighlightMode::alwaysWithModifier;
    const bool command = commandOverride.value_or(commandActive);
    // Plain hover mode looks up links regardless of the modifier. The always modes, and
    // hoverWithModifier without it, skip the lookup and fall through to clearing any highlight
    // left over.
    if (!always && (linkHighlightMode_ != LinkHighlightMode::hoverWithModifier || command)) {
        Buffer& buffer = terminal_->buffer();
        if (const auto resolved =
                terminal_->resolveLinkLocation(LinkLookupLocation::buffer(at), buffer)) {
            std::optional<LinkMatch> match = terminal_->explicitLinkMatch(*resolved, buffer);
            if (!match) {
                match = terminal_->implicitLinkMatch(*resolved, buffer);
            }
            if (match) {
                // Moving within the same link changes nothing and so causes no repaint.
                if (linkHighlightRange != match->rowRanges) {
                    const auto previous = std::exchange(linkHighlightRange, match->rowRanges);
                    invalidateLinkHighlight(previous, linkHighlightRange);
                    queuePendingDisplay();
                }
                return;
            }
        }
    }
    if (linkHighlightRange) {
        const auto previous = std::exchange(linkHighlightRange, std::nullopt);
        invalidateLinkHighlight(previous, std::nullopt);
        queuePendingDisplay();
    }
}

// Does nothing unless the command hover is on, so leaveEvent can call it unconditionally.
void TerminalView::turnOffUrlPreview() {
    if (!commandActive) {
        return;
    }
    if (urlPreview_ != nullptr) {
        urlPreview_->deleteLater();
        urlPreview_ = nullptr;
    }
    // Must be cleared before the next call, which keeps tracking on while commandActive is set.
    commandActive = false;
    deregisterTrackingInterest();
    if (linkHighlightMode_ == LinkHighlightMode::hoverWithModifier) {
        const auto previous = std::exchange(linkHighlightRange, std::nullopt);
        invalidateLinkHighlight(previous, std::nullopt);
        queuePendingDisplay();
    } else if (linkHighlightMode_ == LinkHighlightMode::alwaysWithModifier) {
        // No single range describes what changes in this mode, so the whole screen is redrawn.
        terminal_->updateFullScreen();
        queuePendingDisplay();
    }
}

void TerminalView::installTracking() {
    if (!tracking_) {
        tracking_ = true;
        setMouseTracking(true);
    }
}

// Tracking is shared by three users: any-event reporting, the command hover and plain hover mode.
// It goes off only when none of them needs it.
void TerminalView::deregisterTrackingInterest() {
    const bool wanted = terminal_->mouseMode() == Terminal::MouseMode::anyEvent || commandActive ||
                        linkHighlightMode_ == LinkHighlightMode::hover;
    if (!wanted && tracking_) {
        tracking_ = false;
        setMouseTracking(false);
    }
}

void TerminalView::setLinkHighlightMode(LinkHighlightMode mode) {
    linkHighlightMode_ = mode;
    // The old range needs no row-by-row invalidation because the full screen is updated below.
    linkHighlightRange.reset();
    if (terminal_->mouseMode() != Terminal::MouseMode::anyEvent && !commandActive &&
        mode != LinkHighlightMode::hover) {
        deregisterTrackingInterest();
    } else {
        installTracking();
    }
    terminal_->updateFullScreen();
    queuePendingDisplay();
}

// Called while the engine is still being built, before terminal_ holds it.
void TerminalView::mouseModeChanged(Terminal& source) {
    if (source.mouseMode() == Terminal::MouseMode::anyEvent) {
        // Reads only the source, so it also works while terminal_ is null;
        // deregisterTrackingInterest dereferences terminal_ and therefore needs the check.
        installTracking();
    } else if (terminal_) {
        deregisterTrackingInterest();
    }
}

// Ctrl plays the part of the link modifier: it starts the hover preview under the pointer.
void TerminalView::setCommandHover(bool active, QPointF at) {
    if (!active) {
        turnOffUrlPreview();
        return;
    }
    // Set before the calls below: updateHoverLink gets no override and reads this flag.
    commandActive = true;
    installTracking();
    const Position grid = calculateMouseHit(at).grid;
    if (const auto payload = payloadString(grid)) {
        previewUrl(*payload);
    }
    updateHoverLink(grid, std::nullopt);
    if (linkHighlightMode_ == LinkHighlightMode::alwaysWithModifier) {
        terminal_->updateFullScreen();
        queuePendingDisplay();
    }
}

} // namespace kestrix
