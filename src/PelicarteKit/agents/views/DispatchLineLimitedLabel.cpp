/*
 * Wraps, measures and paints a text that may take only a limited number of lines. Height and
 * painting both go through the same line breaking at the given width, so the space asked for
 * matches what is drawn. Nothing is cached, so a changed font takes effect at the next call.
 */
#include "PelicarteKit/agents/views/DispatchLineLimitedLabel.h"

#include <QPainter>
#include <QTextLayout>

namespace pelicarte {

// A limit of zero or less counts as one line.
DispatchLineLimitedLabel::DispatchLineLimitedLabel(QString text, int maxLines, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_maxLines(qMax(1, maxLines)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_text);
}

QStringList DispatchLineLimitedLabel::lines(int width) const {
    // The layout breaks lines only at the line separator, not at a plain line feed.
    QString text = m_text;
    // One character replaces one character, so positions in the layout remain valid in m_text.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetrics metrics(font());
    QStringList shown;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1, width));
        // The last permitted line takes all the remaining text, not just what the layout put on
        // it, so that eliding can tell whether something is cut. With a limit of 2 this happens
        // once one line is stored.
        if (shown.size() == m_maxLines - 1) {
            QString rest = m_text.mid(line.textStart());
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            shown << metrics.elidedText(rest, Qt::ElideRight, qMax(1, width));
            break;
        }
        shown << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return shown;
}

int DispatchLineLimitedLabel::heightForWidth(int width) const {
    return int(qMax<qsizetype>(1, lines(width).size())) * fontMetrics().lineSpacing();
}

QSize DispatchLineLimitedLabel::sizeHint() const {
    // Wide enough for the text on one line, up to 400 pixels; beyond that the hint grows in
    // height.
    const int width = qMin(fontMetrics().horizontalAdvance(m_text), 400);
    return {width, heightForWidth(width)};
}

QSize DispatchLineLimitedLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 4, fontMetrics().lineSpacing()};
}

void DispatchLineLimitedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int lineHeight = fontMetrics().lineSpacing();
    int top = 0;
    for (const QString& line : lines(width())) {
        painter.drawText(QRect(0, top, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        top += lineHeight;
    }
}

} // namespace pelicarte
