/*
 * Measures and paints one log entry: a coloured dot, the wrapped message in a fixed-width font,
 * and a single detail line under it. Measuring and painting both send the message through
 * layOutMessage with the same margins taken off, which is what makes the text fit the height
 * reserved for it. The list view also calls heightFor for its total, so a change to the vertical
 * spacing must be made in heightFor and paint alike.
 */
#include "PelicarteKit/screens/settings/DiagnosticRow.h"

#include "PelicarteKit/screens/settings/DiagnosticEntries.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QTextLayout>

namespace pelicarte {

namespace {

constexpr int diagnosticRowLineGap = 2;
constexpr int diagnosticRowTrailing = 4;

// QTextLayout breaks a line at the separator character, not at '\n'. The message is taken by
// value, so the caller's text stays as it was.
QString diagnosticRowMessageText(QString message) {
    // Plain text: a line break in a message starts a new line, nothing else is markup.
    message.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return message;
}

} // namespace

DiagnosticRow::DiagnosticRow(QObject* parent)
    : QStyledItemDelegate(parent), m_message(QFontDatabase::systemFont(QFontDatabase::FixedFont)),
      m_detail(SettingsStyle::font(QApplication::font(), SettingsStyle::TextStyle::caption)) {
    m_message.setPixelSize(SettingsStyle::pixelSize(SettingsStyle::TextStyle::caption));
}

QColor DiagnosticRow::levelColour(DiagnosticEntry::Level level, const QPalette& palette) {
    switch (level) {
    case DiagnosticEntry::Level::warning:
        return SettingsStyle::orange();
    case DiagnosticEntry::Level::error:
        return SettingsStyle::red();
    case DiagnosticEntry::Level::info:
        break;
    }
    return SettingsStyle::secondary(palette);
}

qreal DiagnosticRow::layOutMessage(QTextLayout& layout, qreal width) const {
    QTextOption wrapping;
    // A long unbroken word (a path, a key, an address) breaks anywhere rather than running out
    // of the row.
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    layout.setFont(m_message);
    layout.setCacheEnabled(true);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A view narrower than the margins would give a negative width, so a line gets at least 1.
        line.setLineWidth(qMax<qreal>(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

int DiagnosticRow::heightFor(const QString& message, int width) const {
    QTextLayout layout(diagnosticRowMessageText(message));
    const qreal text = layOutMessage(layout, width - messageLeft() - diagnosticRowTrailing);
    // The text height is rounded up so that a fraction isn't cut off: 28.4 counts as 29, and with
    // a detail line of 14 the content takes 29 + 2 + 14 = 45 before the padding above and below.
    return padding + qCeil(text) + diagnosticRowLineGap + QFontMetrics(m_detail).height() + padding;
}

// The viewport's width is preferred because the option's rectangle need not hold the row's final
// width while sizes are being asked for.
int DiagnosticRow::listWidth(const QStyleOptionViewItem& option) const {
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

QSize DiagnosticRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = listWidth(option);
    return {width, heightFor(index.data(Qt::DisplayRole).toString(), width)};
}

void DiagnosticRow::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // The text is cleared so that the style draws only the background and marks; otherwise the
    // message would appear twice.
    item.text.clear();
    // The platform's selection, hover and focus marks, with the row's own content over them.
    QStyle* const style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, option.widget);

    const auto entry = index.data(DiagnosticEntries::entryRole).value<DiagnosticEntry>();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    const QColor text =
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // On a selected row the softer colour is derived from the highlighted text colour, so it keeps
    // its contrast with the selection.
    const QColor secondary = selected ? SettingsStyle::withOpacity(text, 0.75)
                                      : SettingsStyle::secondary(option.palette);
    const QRect row = option.rect;
    const int top = row.top() + padding;

    // The view uses the same painter for other rows, so the changes made here are undone by the
    // restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(levelColour(entry.level, option.palette));
    painter->drawEllipse(QRectF(row.left(), top + dotTop, dotSize, dotSize));

    QTextLayout message(diagnosticRowMessageText(entry.message));
    const qreal messageHeight =
        layOutMessage(message, row.width() - messageLeft() - diagnosticRowTrailing);
    painter->setPen(text);
    message.draw(painter, QPointF(row.left() + messageLeft(), top));

    painter->setFont(m_detail);
    painter->setPen(secondary);
    // The position repeats the sum in heightFor: padding, rounded message height, gap. The detail
    // line therefore ends one padding above the row's bottom.
    const QRect detail(
        row.left() + messageLeft(), top + qCeil(messageHeight) + diagnosticRowLineGap,
        row.width() - messageLeft() - diagnosticRowTrailing, QFontMetrics(m_detail).height());
    // Shortened with an ellipsis instead of wrapped, because heightFor reserves just one line for
    // it.
    painter->drawText(detail, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(m_detail).elidedText(DiagnosticEntries::detailLine(entry),
                                                        Qt::ElideRight, detail.width()));

    // Separates a row from the next, so the last one gets no line: in a list of three, row 2 fails
    // the test 3 < 3. Antialiasing is turned off to keep the thin line sharp.
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(SettingsStyle::secondary(option.palette, 0.35));
        painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    }
    painter->restore();
}

} // namespace pelicarte
