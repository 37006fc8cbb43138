#include "PelicarteKit/screens/find/FindResultRow.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/icons/StatusDot.h"
#include "PelicarteKit/screens/sessions/AgentBadge.h"
#include "PelicarteKit/screens/sessions/SocketBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

QLabel* findSymbolLabel(const QString& symbol, const QColor& colour, QWidget* parent) {
    auto* const label = new QLabel(parent);
    label->setPixmap(IconCatalogue::icon(symbol, colour, 16).pixmap(16, 16));
    label->setProperty("symbolName", symbol);
    return label;
}

QColor findSecondaryColour(const QWidget* widget) {
    return widget->palette().color(QPalette::PlaceholderText);
}

QFont findScaledFont(const QWidget* widget, qreal scale, bool semibold) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

FindResultRow::FindResultRow(int index, const FindSessionSearch::UnifiedResult& item,
                             const QString& title, const QString& secondLine, QWidget* parent)
    : QWidget(parent), m_item(item) {
    setObjectName(QStringLiteral("findResultRow"));
    auto* const layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(10);
    layout->addWidget(numberBadge(index), 0, Qt::AlignVCenter);
    // The body takes the rest of the width, so its second line wraps only when it must.
    if (const FindSessionSearch::FindResult* open = item.open())
        layout->addWidget(openRowBody(*open, title, secondLine), 1, Qt::AlignVCenter);
    else
        layout->addWidget(detachedRowBody(*item.detached(), title, secondLine), 1,
                          Qt::AlignVCenter);
}

QString FindResultRow::badgeText(int index) {
    return index < 9 ? QStringLiteral("press %1").arg(index + 1) : QString();
}

QString FindResultRow::secondLine() const {
    return m_secondLine ? m_secondLine->text() : QString();
}

QWidget* FindResultRow::numberBadge(int index) {
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("findNumberBadge"));
    m_badge->setFixedSize(badgeWidth, badgeHeight);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFont(findScaledFont(this, 0.8, true));
    setIndex(index);
    return m_badge;
}

// Past the ninth row the box stays, empty and unfilled.
void FindResultRow::setIndex(int index) {
    const QString text = badgeText(index);
    if (text == m_badge->text())
        return;
    m_badge->setText(text);
    if (text.isEmpty()) {
        m_badge->setStyleSheet({});
        return;
    }
    QColor fill = findSecondaryColour(this);
    fill.setAlphaF(0.15);
    m_badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px; color: %2;")
                               .arg(fill.name(QColor::HexArgb), findSecondaryColour(this).name()));
}

void FindResultRow::setItem(const FindSessionSearch::UnifiedResult& item) {
    m_item = item;
    if (m_statusDot)
        m_statusDot->setInputs({.state = item.open()->status});
}

QWidget* FindResultRow::textColumn(QWidget* firstLine, const QString& secondLine) {
    auto* const column = new QWidget(this);
    auto* const layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(firstLine);
    m_secondLine = new QLabel(secondLine, column);
    m_secondLine->setObjectName(QStringLiteral("findRowSecondLine"));
    m_secondLine->setFont(findScaledFont(this, 0.85, false));
    m_secondLine->setWordWrap(true);
    m_secondLine->setMaximumHeight(m_secondLine->fontMetrics().lineSpacing() * 2 + 2);
    QPalette secondary = m_secondLine->palette();
    secondary.setColor(QPalette::WindowText, findSecondaryColour(this));
    m_secondLine->setPalette(secondary);
    layout->addWidget(m_secondLine);
    return column;
}

QWidget* FindResultRow::openRowBody(const FindSessionSearch::FindResult& result,
                                    const QString& title, const QString& secondLine) {
    auto* const body = new QWidget(this);
    auto* const layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_statusDot = new StatusDot({.state = result.status}, body);
    layout->addWidget(m_statusDot, 0, Qt::AlignVCenter);

    auto* const firstLine = new QWidget(body);
    auto* const first = new QHBoxLayout(firstLine);
    first->setContentsMargins(0, 0, 0, 0);
    first->setSpacing(6);
    first->addWidget(findSymbolLabel(QStringLiteral("terminal"),
                                     palette().color(QPalette::WindowText), firstLine));
    auto* const label = new QLabel(title, firstLine);
    label->setObjectName(QStringLiteral("findRowTitle"));
    label->setFont(findScaledFont(this, 1.0, true));
    first->addWidget(label);
    if (result.socketName && !result.socketName->isEmpty())
        first->addWidget(new SocketBadge(*result.socketName, firstLine));
    first->addStretch(1);
    layout->addWidget(textColumn(firstLine, secondLine), 1);
    return body;
}

QWidget* FindResultRow::detachedRowBody(const DetachedConversationRef& ref, const QString& title,
                                        const QString& secondLine) {
    auto* const body = new QWidget(this);
    auto* const layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(
        findSymbolLabel(QStringLiteral("clock.arrow.circlepath"), findSecondaryColour(this), body),
        0, Qt::AlignVCenter);
    auto* const firstLine = new QWidget(body);
    auto* const first = new QHBoxLayout(firstLine);
    first->setContentsMargins(0, 0, 0, 0);
    first->setSpacing(6);
    auto* const titleLabel = new QLabel(title, firstLine);
    titleLabel->setObjectName(QStringLiteral("findRowTitle"));
    titleLabel->setFont(findScaledFont(this, 1.0, true));
    first->addWidget(titleLabel);
    first->addWidget(new AgentBadge(ref.entry.agentKind, AgentBadge::Style::compact, firstLine));
    if (const std::optional<QString> age = ref.entry.ageLabel()) {
        auto* const ageLabel = new QLabel(*age, firstLine);
        ageLabel->setObjectName(QStringLiteral("findRowAge"));
        ageLabel->setFont(findScaledFont(this, 0.8, false));
        first->addWidget(ageLabel);
    }
    first->addStretch(1);
    layout->addWidget(textColumn(firstLine, secondLine), 1);
    return body;
}

void FindResultRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked(event->modifiers());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace pelicarte
