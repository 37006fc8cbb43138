/*
 * Keeps a column of TagRow widgets in step with the curation's tag list. The constructor builds
 * the card and then subscribes; from then on each new list goes through showTags, which reuses
 * rows by tag id, creates the ones it lacks and lays the column out again if the ids or their
 * order changed. The rows and the add line send their requests to the asking object, so the tab
 * changes its rows only when a list arrives.
 */
#include "PelicarteKit/screens/settings/TagsTab.h"

#include "PelicarteKit/curation/CurationAsking.h"
#include "PelicarteKit/curation/CurationReading.h"
#include "PelicarteKit/screens/settings/AddTagRow.h"
#include "PelicarteKit/screens/settings/SettingsCard.h"
#include "PelicarteKit/screens/settings/TabHero.h"
#include "PelicarteKit/screens/settings/TagRow.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using SettingsStyle::TextStyle;

const QColor tagsPink(255, 45, 85);

QFrame* divider(QWidget* parent) {
    auto* const line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace

TagsTab::TagsTab(const CurationReading& curation, CurationAsking& asking, QWidget* parent)
    : SettingsPage(parent), m_curation(asking) {
    setObjectName(QStringLiteral("tagsTab"));
    add(new TabHero(tr("Tags"),
                    tr("Color-coded labels you can stick on sessions to keep the sidebar "
                       "organized."),
                    QStringLiteral("tag.fill"), tagsPink, this));
    auto* const card = new SettingsCard(this);
    m_card = card;
    QVBoxLayout& column = card->content();
    column.setSpacing(0);
    auto* const header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(SettingsStyle::symbol(QStringLiteral("tag.fill"), tagsPink,
                                            SettingsStyle::pixelSize(TextStyle::title3), card));
    header->addWidget(SettingsStyle::label(tr("Your tags"), TextStyle::callout, QFont::DemiBold,
                                           palette().color(QPalette::WindowText), card));
    header->addStretch(1);
    m_count = SettingsStyle::label(QString(), TextStyle::caption, QFont::Normal,
                                   SettingsStyle::secondary(palette()), card);
    m_count->setObjectName(QStringLiteral("tagCount"));
    header->addWidget(m_count);
    column.addLayout(header);
    column.addWidget(new AddTagRow(asking, card));
    m_empty = SettingsStyle::label(
        tr("No tags yet. Add one above, or right-click a session in the sidebar to tag it."),
        TextStyle::caption, QFont::Normal, SettingsStyle::secondary(palette()), card, true);
    m_empty->setObjectName(QStringLiteral("noTags"));
    m_empty->setContentsMargins(0, 6, 0, 6);
    column.addWidget(m_empty);
    m_divider = divider(card);
    m_divider->setContentsMargins(0, 4, 0, 4);
    column.addWidget(m_divider);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column.addLayout(m_rows);
    add(card);
    // Both calls come after the whole card is built, since showTags writes to the count, the empty
    // text, the divider and the row column. The second shows the tags that are already there.
    curation.tags().subscribe(this, [this](const QList<Tag>& tags) { showTags(tags); });
    showTags(curation.tags().get());
}

QList<TagRow*> TagsTab::rows() const {
    QList<TagRow*> rows;
    // Walks the layout rather than m_rowsById, because a hash keeps no order. The dividers between
    // the rows fail the cast and are skipped.
    for (int index = 0; index < m_rows->count(); ++index)
        if (auto* const row = qobject_cast<TagRow*>(m_rows->itemAt(index)->widget()))
            rows.append(row);
    return rows;
}

void TagsTab::showTags(const QList<Tag>& tags) {
    m_count->setText(QString::number(tags.size()));
    m_empty->setVisible(tags.isEmpty());
    m_divider->setVisible(!tags.isEmpty());
    QList<QUuid> order;
    for (const Tag& tag : tags)
        order.append(tag.id);
    QHash<QUuid, TagRow*> kept;
    for (const Tag& tag : tags) {
        // take moves each row still wanted out of m_rowsById, so what remains there afterwards
        // belongs to tags that have gone. Going from A, B, C to C, A leaves just B.
        TagRow* row = m_rowsById.take(tag.id);
        if (!row)
            row = new TagRow(m_curation, tag, m_card);
        else if (row->tag() != tag)
            row->present(tag);
        kept.insert(tag.id, row);
    }
    // The same rows in the same order: the column stands as it is.
    if (std::exchange(m_order, order) == order) {
        // The loop above emptied m_rowsById, so the rows have to be put back before leaving.
        m_rowsById = std::move(kept);
        return;
    }
    // Rows whose tag left the list go, later: the change may come from the row's own button.
    for (TagRow* const gone : std::as_const(m_rowsById)) {
        // Hidden now, as the deletion waits for the event loop and the row would stay in view
        // until then.
        gone->hide();
        gone->deleteLater();
    }
    // Empties the column without destroying kept rows: dividers are deleted, while a row is merely
    // taken out of the layout, stays a child of the card and is added again below.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (item->widget() && !qobject_cast<TagRow*>(item->widget()))
            item->widget()->deleteLater();
        delete item;
    }
    for (qsizetype index = 0; index < tags.size(); ++index) {
        TagRow* const row = kept.value(tags[index].id);
        m_rows->addWidget(row);
        row->setVisible(true);
        // A divider follows each row but the last: three tags give two dividers.
        if (index + 1 < tags.size())
            m_rows->addWidget(divider(m_card));
    }
    m_rowsById = std::move(kept);
}

} // namespace pelicarte
