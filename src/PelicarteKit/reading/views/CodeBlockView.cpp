/*
 * Shows code in a read-only text edit whose height follows from its line count alone. The count is
 * taken once at construction and feeds the same height formula that the static heightFor uses, so
 * a caller can learn the height without creating a widget. The frame is painted by the widget
 * itself, and the transparent viewport lets it show through behind the text.
 */
#include "PelicarteKit/reading/views/CodeBlockView.h"

#include "PelicarteKit/reading/views/ReadingColors.h"
#include "PelicarteKit/reading/views/ReadingFramedBlock.h"

#include "Kestrix/view/ColorConversions.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace pelicarte {

namespace {

constexpr int codePadding = 10;

int codeLineCount(const QString& code) {
    // Counts line breaks plus one: empty code is 1 line, "a\nb" is 2, and "a\n" is also 2 because
    // the empty last line takes up a row.
    return int(code.count(QLatin1Char('\n'))) + 1;
}

} // namespace

QFont CodeBlockView::codeFont() {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(12.5);
    return mono;
}

int CodeBlockView::heightForLines(int lines) {
    // Measured once, on the first call, and kept for later ones.
    static const int barHeight = QScrollBar(Qt::Horizontal).sizeHint().height();
    // Room for the bar is reserved even when it is hidden, so the height does not depend on the
    // width. With a line spacing of 18 and a bar of 14, 3 lines give 54 + 20 + 4 + 14 = 92.
    return lines * QFontMetrics(codeFont()).lineSpacing() + 2 * codePadding + 4 + barHeight;
}

int CodeBlockView::heightFor(const QString& code) {
    return heightForLines(codeLineCount(code));
}

CodeBlockView::CodeBlockView(const QString& code, bool isLight, QWidget* parent)
    : QPlainTextEdit(parent), m_isLight(isLight), m_lines(codeLineCount(code)) {
    setObjectName(QStringLiteral("codeBlock"));
    setAccessibleName(tr("Code block with horizontal scrolling"));
    setReadOnly(true);
    // Set after setReadOnly, which picks interaction flags of its own and would undo keyboard
    // selection.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setTabChangesFocus(true);
    setFont(codeFont());
    // The padding comes from the viewport margins instead, which stay in place while the text
    // scrolls and match the 2 * codePadding in the height.
    document()->setDocumentMargin(0);
    setViewportMargins(codePadding, codePadding, codePadding, codePadding);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette colours = palette();
    // The text colour is adjusted against the fill that event() paints, since the widget's own
    // base is transparent.
    colours.setColor(QPalette::Text, kestrix::ColorConversions::readableText(
                                         ReadingColors::primaryText(isLight),
                                         ReadingFramedBlock::codeFill(isLight)));
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    setPlainText(code);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int CodeBlockView::heightForWidth(int) const {
    return heightForLines(m_lines);
}

QSize CodeBlockView::sizeHint() const {
    return {400, heightForWidth(400)};
}

bool CodeBlockView::event(QEvent* event) {
    if (event->type() == QEvent::Paint) {
        // The painter lives only in this block, so it has ended before the base class handles the
        // same event.
        QPainter painter(this);
        ReadingFramedBlock::paint(painter, rect(), ReadingFramedBlock::codeFill(m_isLight),
                                  ReadingFramedBlock::blockBorder(m_isLight));
    }
    return QPlainTextEdit::event(event);
}

// Arrows scroll sideways and Home and End jump to the ends of the longest line.
void CodeBlockView::keyPressEvent(QKeyEvent* event) {
    QScrollBar* const bar = horizontalScrollBar();
    switch (event->key()) {
    // The arrows return without reaching the base class, so they move the bar and not a text
    // cursor.
    case Qt::Key_Left:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return;
    case Qt::Key_Right:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return;
    default:
        QPlainTextEdit::keyPressEvent(event);
    }
}

} // namespace pelicarte
