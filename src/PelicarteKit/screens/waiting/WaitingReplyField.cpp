/*
 * A plain-text editor that reports Return as a signal and sizes itself to its content. Each text
 * change runs fitHeight(), which sets a fixed height from the wrapped line count. The field
 * doesn't clear itself on submitting; that is left to the receiver.
 */
#include "PelicarteKit/screens/waiting/WaitingReplyField.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace pelicarte {

WaitingReplyField::WaitingReplyField(QWidget* parent) : QPlainTextEdit(parent) {
    setPlaceholderText(tr("Type an instruction…"));
    setAccessibleName(tr("Instruction"));
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &WaitingReplyField::fitHeight);
    fitHeight();
}

void WaitingReplyField::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && !(event->modifiers() & Qt::ShiftModifier)) {
        Q_EMIT submitted();
        return;
    }
    if (isReturn) {
        // A newline starts a new text block, which fitHeight() then counts.
        insertPlainText(QStringLiteral("\n"));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void WaitingReplyField::fitHeight() {
    int lines = 0;
    // A block that isn't laid out yet may report no lines, so each counts as at least one. Six
    // lines are clamped to four, and the rest is reached by scrolling.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, 1, maximumVisibleLines);
    const int frame = static_cast<int>(document()->documentMargin() * 2) + frameWidth() * 2;
    setFixedHeight(fontMetrics().lineSpacing() * lines + frame + 2);
}

} // namespace pelicarte
