/*
 * Builds one history entry into a rounded box, once and for good: a title line with symbol,
 * destination and perhaps a badge, then one or two lines of smaller text. The entry is stored
 * first and the constructor lays everything out from that copy. A failure message changes the
 * symbol, takes the place of the request and suppresses the rationale.
 */
#include "PelicarteKit/agents/views/DispatchHistoryRow.h"

#include "PelicarteKit/agents/views/DispatchLineLimitedLabel.h"
#include "PelicarteKit/agents/views/DispatchStyle.h"
#include "PelicarteKit/icons/IconCatalogue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using DispatchStyle::TextStyle;

constexpr int historyRowInset = 8;
constexpr int historyRowCornerRadius = 6;

QLabel* historyRowNewBadge(QWidget* parent) {
    auto* const badge = new QLabel(QStringLiteral("New"), parent);
    badge->setFont(DispatchStyle::font(badge->font(), TextStyle::caption2, QFont::Bold));
    // Measured after the badge has its own font. The fixed height below must stay equal to this
    // value, as half of it is the corner radius that rounds the ends fully: a font height of 13
    // gives 15, and a radius of 7.
    const int height = badge->fontMetrics().height() + 2;
    const QColor fill = DispatchStyle::green(0.18);
    badge->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1, %2, %3, %4); "
                                        "border-radius: %5px; padding: 1px 5px; }")
                             .arg(fill.red())
                             .arg(fill.green())
                             .arg(fill.blue())
                             .arg(fill.alpha())
                             .arg(height / 2));
    badge->setFixedHeight(height);
    return badge;
}

// The label paints with its own font and WindowText colour, so setting these two is all the
// styling it needs.
DispatchLineLimitedLabel* historyRowLine(const QString& text, int maxLines, TextStyle style,
                                         const QColor& color, QWidget* parent) {
    auto* const line = new DispatchLineLimitedLabel(text, maxLines, parent);
    line->setFont(DispatchStyle::font(line->font(), style));
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, color);
    line->setPalette(palette);
    return line;
}

} // namespace

// The order of the tests matters: a failure message wins even when the entry also created a new
// session.
DispatchHistoryRow::Outcome DispatchHistoryRow::outcome(const DispatchHistoryEntry& entry,
                                                        const QPalette& palette) {
    if (entry.failureMessage)
        return {QStringLiteral("exclamationmark.triangle.fill"), DispatchStyle::orange()};
    if (entry.createdNewSession)
        return {QStringLiteral("plus.circle.fill"), DispatchStyle::green()};
    return {QStringLiteral("arrow.turn.down.right"), DispatchStyle::secondary(palette)};
}

DispatchHistoryRow::DispatchHistoryRow(DispatchHistoryEntry entry, QWidget* parent)
    : DispatchRoundedBox(historyRowCornerRadius, parent), m_entry(std::move(entry)) {
    setFocusPolicy(Qt::NoFocus);
    // Maximum keeps the row from growing past its hint when the list has height to spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(historyRowInset, historyRowInset, historyRowInset, historyRowInset);
    layout->setSpacing(2);
    layout->addWidget(makeTitleLine());

    // Read from m_entry, because the constructor's parameter has been moved from by now.
    const bool failed = m_entry.failureMessage.has_value();
    m_requestLine = historyRowLine(
        failed ? *m_entry.failureMessage : m_entry.cleanedRequest, 2, TextStyle::caption,
        failed ? DispatchStyle::red() : DispatchStyle::secondary(palette()), this);
    layout->addWidget(m_requestLine);
    // Otherwise m_rationaleLine stays null, which callers of rationaleLine() must expect.
    if (m_entry.rationale && !failed) {
        m_rationaleLine = historyRowLine(*m_entry.rationale, 1, TextStyle::caption2,
                                         DispatchStyle::tertiary(palette()), this);
        layout->addWidget(m_rationaleLine);
    }
}

QWidget* DispatchHistoryRow::makeTitleLine() {
    auto* const line = new QWidget(this);
    auto* const layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* const destination = new QLabel(m_entry.destinationLabel, line);
    DispatchStyle::applyText(*destination, TextStyle::callout,
                             palette().color(QPalette::WindowText), QFont::Bold);
    destination->setWordWrap(true);

    const Outcome kind = outcome(m_entry, palette());
    auto* const symbol = new QLabel(line);
    // Taken after the destination has its style, so that the symbol is as tall as one line of that
    // text.
    const int symbolSize = destination->fontMetrics().height();
    symbol->setPixmap(IconCatalogue::icon(kind.symbolName, kind.color, symbolSize)
                          .pixmap(symbolSize, symbolSize));
    symbol->setFixedSize(symbolSize, symbolSize);

    layout->addWidget(symbol);
    layout->addWidget(destination);
    // Depends on this flag alone, not on the outcome above, so the badge and the failure symbol
    // can appear together. Without it m_newBadge stays null.
    if (m_entry.createdNewSession) {
        m_newBadge = historyRowNewBadge(line);
        layout->addWidget(m_newBadge);
    }
    layout->addStretch(1);
    return line;
}

} // namespace pelicarte
