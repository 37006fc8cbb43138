#include "PelicarteKit/screens/sessions/InlineTagPills.h"

#include "PelicarteKit/screens/sessions/TagPill.h"

#include <QHBoxLayout>
#include <QLabel>

namespace pelicarte {

InlineTagPills::InlineTagPills(const QList<Tag>& tags, int maxVisible, QWidget* parent)
    : QWidget(parent), m_maxVisible(std::max(0, maxVisible)) {
    setObjectName(QStringLiteral("inlineTagPills"));
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    setTags(tags);
}

void InlineTagPills::setTags(const QList<Tag>& tags) {
    if (tags == m_tags && layout()->count() > 0)
        return;
    m_tags = tags;
    while (QLayoutItem* item = layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    setVisible(!tags.isEmpty());
    for (const Tag& tag : tags.first(std::min<qsizetype>(m_maxVisible, tags.size())))
        layout()->addWidget(new TagPill(tag, TagPill::Style::compact, this));
    const QString overflow = overflowText(tags.size(), m_maxVisible);
    if (overflow.isEmpty())
        return;
    auto* const more = new QLabel(overflow, this);
    more->setObjectName(QStringLiteral("tagOverflow"));
    QFont small = more->font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    more->setFont(small);
    more->setForegroundRole(QPalette::PlaceholderText);
    layout()->addWidget(more);
}

QString InlineTagPills::overflowText(qsizetype tagCount, int maxVisible) {
    if (maxVisible >= tagCount)
        return {};
    return QLatin1Char('+') + QString::number(tagCount - maxVisible);
}

} // namespace pelicarte
