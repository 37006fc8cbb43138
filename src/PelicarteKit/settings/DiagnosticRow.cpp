/*
 * Lays out one log entry as two stacked labels and paints the level dot by hand in the left margin
 * that the layout leaves free. The label texts are set once, in the constructor, and the row keeps
 * its own const copy of the entry, so a different entry needs a new row. paintEvent() reads the
 * level from that copy.
 */
#include "PelicarteKit/settings/DiagnosticRow.h"

#include "PelicarteKit/settings/SettingsStyle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// Dot diameter and top offset in pixels; the constructor's margin uses the diameter too, so the
// space kept free follows the dot's size.
constexpr int diagnosticRowDot = 7;
constexpr int diagnosticRowDotTop = 5;

// The locale's standard time of day with seconds, without the time zone its long form adds.
QString diagnosticRowTimeOfDay(const QDateTime& timestamp) {
    // The zone is the pattern's "t", removed together with the spaces before it: "HH:mm:ss t"
    // becomes "HH:mm:ss". Where the zone comes first, "t HH:mm:ss" leaves a leading space, which
    // trimmed() takes off below.
    QString pattern = QLocale().timeFormat(QLocale::LongFormat);
    pattern.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    return QLocale().toString(timestamp.toLocalTime().time(), pattern.trimmed());
}

} // namespace

DiagnosticRow::DiagnosticRow(const DiagnosticEntry& entry, QWidget* parent)
    : QWidget(parent), m_entry(entry) {
    setObjectName(QStringLiteral("diagnosticRow"));
    auto* const row = new QHBoxLayout(this);
    // 7 + 8 = 15 pixels on the left: the dot fills 0 to 7 and the rest is the gap before the text.
    row->setContentsMargins(diagnosticRowDot + 8, 0, 0, 0);
    row->setSpacing(8);
    auto* const lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* const message = new QLabel(entry.message, this);
    message->setObjectName(QStringLiteral("diagnosticMessage"));
    // Shows the message literally; a label left to detect the format would render text that looks
    // like HTML as markup.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long unbroken word (a path, a key, an address) breaks anywhere rather than widening the
    // page past its window, which squeezed every row and pushed the buttons out of reach.
    message->setMinimumWidth(1);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(SettingsStyle::pixelSize(SettingsStyle::TextStyle::caption));
    message->setFont(mono);
    lines->addWidget(message);
    auto* const detail = SettingsStyle::label(diagnosticRowTimeOfDay(entry.timestamp) +
                                                  QStringLiteral(" · ") + entry.category,
                                              SettingsStyle::TextStyle::caption, QFont::Normal,
                                              SettingsStyle::secondary(palette()), this);
    detail->setObjectName(QStringLiteral("diagnosticDetail"));
    lines->addWidget(detail);
    row->addLayout(lines, 1);
}

QColor DiagnosticRow::levelColour(DiagnosticEntry::Level level, const QPalette& palette) {
    switch (level) {
    case DiagnosticEntry::Level::warning:
        return SettingsStyle::orange();
    case DiagnosticEntry::Level::error:
        return SettingsStyle::red();
    // Information leaves the switch for the secondary colour below, as would a value without a
    // case.
    case DiagnosticEntry::Level::info:
        break;
    }
    return SettingsStyle::secondary(palette);
}

void DiagnosticRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(levelColour(m_entry.level, palette()));
    // The fixed top offset keeps the dot at 5 to 12 pixels down, beside the start of the message
    // however many lines it wraps to.
    painter.drawEllipse(QRectF(0, diagnosticRowDotTop, diagnosticRowDot, diagnosticRowDot));
}

} // namespace pelicarte
