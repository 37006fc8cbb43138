/*
 * Draws a text dump of a terminal's line ring over its view, with a label summing up the cursor
 * and ring indices. The constructor registers the overlay with the view; refresh then rewrites the
 * label at once and schedules a repaint, and paintEvent reads the ring afresh through ringRows.
 * Nothing of the buffer is kept between paints, so the rows show its state at paint time, which
 * can be later than the summary's.
 */
#include "Kestrix/view/TerminalDebugView.h"

#include "Kestrix/view/TerminalView.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

namespace kestrix {

namespace {

QFont overlayFont() {
    const QStringList families = QFontDatabase::families();
    // The first installed family wins; with none of them, the system's fixed font is used at the
    // same 8 points.
    for (const char* name : {"Lucida Sans Typewriter", "Courier", "DejaVu Sans Mono"}) {
        if (families.contains(QString::fromLatin1(name))) {
            return QFont(QString::fromLatin1(name), 8);
        }
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(8);
    return font;
}

QString threeDigits(int value) {
    // Pads with zeros but never cuts: 7 gives 007 and 1234 stays 1234.
    return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0'));
}

} // namespace

TerminalDebugView::TerminalDebugView(const QRect& frame, TerminalView& terminalView)
    : QWidget(&terminalView), terminalView_(terminalView), terminal_(terminalView.terminal()),
      font_(overlayFont()) {
    setGeometry(frame);
    dbg_ = new QLabel(QStringLiteral("WAITING"), this);
    dbg_->setFont(font_);
    dbg_->setGeometry(0, 8, frame.width(), 14);
    // Registration waits until the label exists, because refresh writes to it.
    terminalView_.setDebug(this);
    height_ = QFontMetricsF(font_).tightBoundingRect(QStringLiteral("W")).height();
}

TerminalDebugView::~TerminalDebugView() {
    // A view that has meanwhile been given another overlay keeps that one.
    if (terminalView_.debug() == this) {
        terminalView_.setDebug(nullptr);
    }
}

QString TerminalDebugView::summary() const {
    Buffer& buffer = terminal_.buffer();
    return QStringLiteral("x: %1 y: %2 yDisp: %3 yBase: %4 clc: %5 startIndex: %6")
        .arg(buffer.x())
        .arg(buffer.y())
        .arg(buffer.yDisp())
        .arg(buffer.yBase())
        .arg(buffer.lines().maxLength())
        .arg(buffer.lines().startIndex());
}

void TerminalDebugView::refresh() {
    update();
    dbg_->setText(summary());
}

QString TerminalDebugView::getDebugString(const BufferLine* line, int cols,
                                          const QString& prefix) const {
    if (line == nullptr) {
        return prefix + QStringLiteral("<empty>");
    }
    QString text = prefix;
    const int stored = line->capacity();
    for (int col = 0; col < cols && stored > 0; ++col) {
        // Columns past the stored cells repeat the last one: with 3 stored cells and 5 columns the
        // cells read are 0, 1, 2, 2, 2. A line with no cells yields the prefix alone.
        const CharData& cell = (*line)[std::min(col, stored - 1)];
        text += cell.code == 0 ? QStringLiteral(" ")
                               : QString::fromStdU32String(terminal_.character(cell.code));
    }
    return text;
}

std::vector<QString> TerminalDebugView::ringRows() const {
    Buffer& buffer = terminal_.buffer();
    auto& ring = buffer.lines();
    // This is the ring's capacity, not its fill, so unused slots get rows too.
    const int slotCount = ring.maxLength();
    const int start = ring.startIndex();
    const int cols = terminal_.cols();
    std::vector<QString> rows;
    rows.reserve(static_cast<size_t>(slotCount));
    for (int i = 0; i < slotCount; ++i) {
        const QString marks =
            QString(i == buffer.yDisp() ? u'D' : u' ') + QString(i == buffer.yBase() ? u'B' : u' ');
        // Each row joins two dumps, the line at i - start and the line at i. The first argument is
        // negative while i is below start, so existing has to accept that. The second number in
        // the prefix wraps around: with 5 slots and start 2, i = 4 shows 001.
        const QString raw = getDebugString(ring.existing(i - start).get(), cols,
                                           "[" + threeDigits(i) + ":" +
                                               threeDigits((i + start) % slotCount) + "]" + marks);
        const QString logical =
            getDebugString(ring[i].get(), cols, "[" + threeDigits(i) + "]" + marks);
        rows.push_back(raw + logical);
    }
    return rows;
}

void TerminalDebugView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.setFont(font_);
    const std::vector<QString> rows = ringRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows run down from the top, one row height apart.
        painter.drawText(QPointF(0, height_ * (double(i) + 2)), rows[i]);
    }
}

} // namespace kestrix
