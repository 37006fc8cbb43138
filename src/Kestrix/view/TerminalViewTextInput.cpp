// Text input of TerminalView: committed and composed input-method text, copy and paste, and the
// validation of the view's edit actions.

#include "Kestrix/view/TerminalView.h"

#include "Kestrix/engine/EscapeSequences.h"
#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/BracketedPaste.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QStyleHints>

namespace kestrix {

// Rejects the C0 controls, DEL and the C1 controls (0x7F to 0x9F), as well as empty text. The
// check runs on whole code points, so an emoji made of two UTF-16 units is tested once, by its
// real value.
bool TerminalView::isPlainPrintableText(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (const char32_t scalar : text.toUcs4()) {
        if (scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F)) {
            return false;
        }
    }
    return true;
}

// Ends any composition on screen, then sends the text by one of three routes: between paste
// markers when the program asked for bracketed paste, as plain bytes when no Kitty keyboard flags
// are active, or as a Kitty key event. A paste outside bracketed mode takes the same routes as
// typed text.
void TerminalView::insertText(const QString& value, bool isPaste) {
    markedTextStorage.clear();
    markedSelectedRange = {TextRange::notFound, 0};
    updateMarkedTextOverlay();

    // Pasted text loses every end-of-paste marker, so it cannot end the bracket and run the rest
    // as typed commands.
    const std::string text =
        isPaste ? removeBracketedPasteEnd(value.toStdString()) : value.toStdString();
    if (isPaste && terminal_->bracketedPasteMode) {
        // The paste is not the text of the key press that is waiting, so that press must not be
        // matched with later input.
        pendingKittyKeyEvent.reset();
        send(EscapeSequences::bracketedPasteStart);
        send(text);
        // The mode is read again after the text has gone out, and the end marker is sent only if
        // it is still on.
        if (terminal_->bracketedPasteMode) {
            send(EscapeSequences::bracketedPasteEnd);
        }
        return;
    }
    if (activeKittyFlags().isEmpty()) {
        send(text);
        return;
    }
    // Takes the waiting key press out of the member, so one press is paired with at most one piece
    // of text.
    const auto pending = std::exchange(pendingKittyKeyEvent, std::nullopt);
    kittyIsComposing = false;
    if (pending) {
        const KeyInput& press = pending->event;
        // When Option does not act as Meta, Alt only helped to type a character such as å. The
        // result goes out as ordinary text instead of being reported as an Alt chord.
        if (!optionAsMetaKey && press.alt && !press.control && !press.super &&
            isPlainPrintableText(value)) {
            send(text);
            return;
        }
        // Counted in code points, so a single emoji qualifies although QString holds it as two
        // units. A press that yields no event sends nothing. Longer text cannot belong to one key
        // and goes on to the text-only event below.
        if (value.toUcs4().size() == 1) {
            if (const auto event = kittyTextEvent(press, pending->eventType, text)) {
                sendKittyEvent(*event);
            }
            return;
        }
    }
    KittyKeyEvent textOnly;
    textOnly.text = text;
    textOnly.composing = kittyIsComposing;
    sendKittyEvent(textOnly);
}

void TerminalView::setMarkedText(const QString& value, TextRange selectedRange) {
    markedTextStorage = value;
    markedSelectedRange = selectedRange;
    kittyIsComposing = true;
    updateMarkedTextOverlay();
}

// Drops the composition without sending any of it to the terminal.
void TerminalView::unmarkText() {
    markedTextStorage.clear();
    markedSelectedRange = {TextRange::notFound, 0};
    kittyIsComposing = false;
    updateMarkedTextOverlay();
}

TerminalView::TextRange TerminalView::markedRange() const {
    if (!hasMarkedText()) {
        return {TextRange::notFound, 0};
    }
    return {0, markedTextStorage.size()};
}

// Ranges are linear cell indexes, row * cols + column. With 80 columns, a selection from row 2,
// column 5 to row 3, column 0 spans 165 to 240 and gives {165, 75}. The minimum and the absolute
// difference make a selection dragged backwards give the same range. Without a selection, or with
// an empty one, the result is a zero-length range at the cursor.
TerminalView::TextRange TerminalView::selectedRange() const {
    const qsizetype cols = terminal_->cols();
    const auto index = [cols](Position p) { return qsizetype(p.row) * cols + p.col; };
    if (selection_->active()) {
        const qsizetype a = index(selection_->start);
        const qsizetype b = index(selection_->end);
        if (a != b) {
            return {std::min(a, b), std::abs(b - a)};
        }
    }
    const auto [x, y] = terminal_->getCursorLocation();
    return {qsizetype(y) * cols + x, 0};
}

// Keeps the floating label in step with markedTextStorage, so it has to be called after each
// change to that text. The label exists only during a composition; its colours are read when it is
// created, its font and position on each call.
void TerminalView::updateMarkedTextOverlay() {
    if (!hasMarkedText()) {
        delete markedTextOverlay_;
        markedTextOverlay_ = nullptr;
        return;
    }
    if (markedTextOverlay_ == nullptr) {
        markedTextOverlay_ = new QLabel(this);
        QColor background = nativeBackgroundColor();
        background.setAlphaF(0.9);
        markedTextOverlay_->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: %2; border-radius: 3px; }")
                .arg(background.name(QColor::HexArgb), nativeForegroundColor().name()));
        markedTextOverlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QFont font = fontSet().normal;
    font.setUnderline(true);
    markedTextOverlay_->setFont(font);
    markedTextOverlay_->setText(markedTextStorage);
    markedTextOverlay_->adjustSize();
    QPoint origin = caretFrame().topLeft();
    // Shifts the label left so that it ends at the view's right edge: in a view 400 wide, a label
    // of 120 at x 350 moves to 280. A label wider than the view starts at 0.
    if (origin.x() + markedTextOverlay_->width() > width()) {
        origin.setX(std::max(0, width() - markedTextOverlay_->width()));
    }
    markedTextOverlay_->move(origin);
    markedTextOverlay_->raise();
    markedTextOverlay_->show();
}

// One event can both commit text and start a new composition. The commit has to be handled first,
// because insertText() clears the marked text and would otherwise wipe out the new preedit.
void TerminalView::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty()) {
        insertText(event->commitString(), false);
    }
    const QString preedit = event->preeditString();
    if (!preedit.isEmpty()) {
        // Without a cursor attribute from the input method, the caret sits at the end of the
        // preedit.
        TextRange selected{preedit.size(), 0};
        for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
            if (attribute.type == QInputMethodEvent::Cursor) {
                selected = {attribute.start, 0};
            }
        }
        setMarkedText(preedit, selected);
    } else if (event->commitString().isEmpty()) {
        // Neither a commit nor a preedit means the composition was cancelled. After a commit this
        // is not needed for the marked text, which insertText() has already cleared.
        unmarkText();
    }
    event->accept();
}

// yBase + y is the cursor's line in the whole buffer; subtracting yDisp, the first line on
// display, gives its row in the view. With yBase 100, y 5 and yDisp 90, the row is 15, which may
// lie below the visible rows while scrolled back.
QRectF TerminalView::cursorCellRect() const {
    const Buffer& buffer = terminal_->buffer();
    const int row = buffer.yBase() + buffer.y() - buffer.yDisp();
    const double cellWidth = cellDimension_.width;
    return {cellWidth * buffer.x(), cellDimension_.height * row, cellWidth, cellDimension_.height};
}

// The cursor's row as an input method sees the text around its insertion point: the row up to
// the cursor, then the rest without its trailing blanks. Positions count UTF-16 units of it.
TerminalView::SurroundingText TerminalView::surroundingText() const {
    Buffer& buffer = terminal_->buffer();
    const int line = buffer.yBase() + buffer.y();
    if (line < 0 || line >= buffer.lines().count()) {
        return {};
    }
    const BufferLine& row = *buffer.lines()[line];
    const auto textOf = [&](bool trim, int from, int to) { return lineText(row, trim, from, to); };
    // The cursor column can reach or pass the row's end, so it is clamped to keep both slices
    // inside the row.
    const int cursor = std::min(buffer.x(), buffer.cols());
    SurroundingText result;
    result.text = textOf(false, 0, cursor);
    // The length of the text is used, not the column, because a character's cells and its UTF-16
    // units can differ in number.
    result.cursor = static_cast<int>(result.text.size());
    result.text += textOf(true, cursor, buffer.cols());
    result.anchor = result.cursor;
    // A selection on the cursor's row anchors at its start.
    if (selection_->active() && selection_->start.row == line && selection_->end.row == line) {
        const int from = std::min(selection_->start.col, selection_->end.col);
        result.anchor = static_cast<int>(textOf(false, 0, from).size());
        // When the selection begins at the cursor, its other end becomes the anchor; otherwise the
        // two would coincide and the selection would look empty. With one unit per cell, a cursor
        // at 5 and a selection from 5 to 9 give anchor 9.
        if (result.anchor == result.cursor) {
            result.anchor = static_cast<int>(
                textOf(false, 0, std::max(selection_->start.col, selection_->end.col)).size());
        }
    }
    return result;
}

// Uses the same row * cols + column index as selectedRange(). With cells of 8 by 16 and 80
// columns, the point (20, 40) falls in column 2 of row 2, index 162. The lower bound of 1.0 avoids
// dividing by zero while the cell size is not known.
qsizetype TerminalView::characterIndex(QPointF point) const {
    const auto column = static_cast<qsizetype>(point.x() / std::max(cellDimension_.width, 1.0));
    const auto row = static_cast<qsizetype>(point.y() / std::max(cellDimension_.height, 1.0));
    return row * terminal_->cols() + column;
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorCellRect();
    case Qt::ImFont:
        return fontSet().normal;
    case Qt::ImCursorPosition:
        return surroundingText().cursor;
    case Qt::ImAnchorPosition:
        return surroundingText().anchor;
    case Qt::ImSurroundingText:
        return surroundingText().text;
    case Qt::ImCurrentSelection:
        return QString::fromStdString(selection_->active() ? selection_->getSelectedText() : "");
    case Qt::ImHints:
        // Keys go to a program, not into prose.
        return int(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhPreferLatin);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void TerminalView::copy() {
    const std::string text = selection_->getSelectedText();
    // Writes the regular clipboard, not the X11 primary selection.
    QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

void TerminalView::paste() {
    insertText(QGuiApplication::clipboard()->text(QClipboard::Clipboard), true);
}

QAction* TerminalView::addEditAction(const QString& text, const QKeySequence& shortcut,
                                     EditAction kind, std::function<void()> run) {
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    // The shortcut fires only while this view or one of its children has focus, so several
    // terminals in one window do not compete for the same keys.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // validateUserInterfaceItem() reads the kind back from here to decide whether the action is
    // enabled.
    action->setData(static_cast<int>(kind));
    connect(action, &QAction::triggered, this, std::move(run));
    addAction(action);
    return action;
}

void TerminalView::setupInput() {
    setAttribute(Qt::WA_InputMethodEnabled);
    // Motion without a button is reported in any-event mouse mode.
    setMouseTracking(true);
    clickCounter_ = ClickCounter(QGuiApplication::styleHints()->mouseDoubleClickInterval(), 4);
    using K = EditAction;
    addEditAction(tr("Copy"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), K::copy,
                  [this] { copy(); });
    addEditAction(tr("Paste"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), K::paste,
                  [this] { paste(); });
    addEditAction(tr("Select All"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), K::selectAll,
                  [this] { selection_->selectAll(); });
    addEditAction(tr("Find..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), K::showFind,
                  [this] { performFindPanelAction(K::showFind); });
    addEditAction(tr("Find Next"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), K::findNext,
                  [this] { performFindPanelAction(K::findNext); });
    addEditAction(tr("Find Previous"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_G),
                  K::findPrevious, [this] { performFindPanelAction(K::findPrevious); });
    addEditAction(tr("Use Selection for Find"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                  K::useSelectionForFind,
                  [this] { performFindPanelAction(K::useSelectionForFind); });
    addEditAction(tr("Hide Find Bar"), QKeySequence(), K::hideFind,
                  [this] { performFindPanelAction(K::hideFind); });
    updateEditActions();
}

bool TerminalView::validateUserInterfaceItem(const QAction* item) const {
    bool ok = false;
    const int kind = item->data().toInt(&ok);
    // An action whose data is not a number is unknown here: it is logged and reported as disabled.
    if (!ok) {
        terminal_->logSink("Validating User Interface Item: " + item->text().toStdString());
        return false;
    }
    switch (EditAction(kind)) {
    case EditAction::copy:
    case EditAction::useSelectionForFind:
        return selection_->active();
    default:
        return true;
    }
}

void TerminalView::updateEditActions() {
    for (QAction* action : actions()) {
        // Actions without data were not made by addEditAction(), so their enabled state is left
        // alone.
        if (action->data().isValid()) {
            action->setEnabled(validateUserInterfaceItem(action));
        }
    }
}

} // namespace kestrix
