#include "PelicarteKit/screens/sessions/ManageTagsSheet.h"

#include "PelicarteKit/screens/sessions/ManageTagsRow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pelicarte {

ManageTagsSheet::ManageTagsSheet(const QList<Tag>& tags, QWidget* parent)
    : QDialog(parent),
      m_empty(
          new QLabel(tr("No tags yet. Right-click a session in the sidebar to add one."), this)),
      m_scroll(new QScrollArea(this)), m_done(new QPushButton(tr("Done"), this)) {
    setObjectName(QStringLiteral("manageTagsSheet"));
    setWindowTitle(tr("Manage tags"));
    setFixedWidth(420);

    auto* const title = new QLabel(tr("Manage tags"), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    m_empty->setObjectName(QStringLiteral("manageTagsEmpty"));
    m_empty->setWordWrap(true);
    m_empty->setForegroundRole(QPalette::PlaceholderText);

    auto* const list = new QWidget(m_scroll);
    m_rowLayout = new QVBoxLayout(list);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(10);
    m_scroll->setWidget(list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setMaximumHeight(360);
    m_scroll->setAccessibleName(tr("Tags"));
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_done->setObjectName(QStringLiteral("manageTagsDone"));
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    auto* const buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_done);

    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    layout->addWidget(title);
    layout->addWidget(m_empty);
    layout->addWidget(m_scroll);
    layout->addLayout(buttons);
    setTags(tags);
}

ManageTagsSheet::~ManageTagsSheet() = default;

ManageTagsRow* ManageTagsSheet::makeRow(const Tag& tag) {
    auto* const row = new ManageTagsRow(tag, m_scroll->widget());
    const QUuid id = tag.id;
    connect(row, &ManageTagsRow::renameRequested, this,
            [this, id](const QString& name) { Q_EMIT renameRequested(id, name); });
    connect(row, &ManageTagsRow::recolorRequested, this,
            [this, id](TagColor color) { Q_EMIT recolorRequested(id, color); });
    connect(row, &ManageTagsRow::deleteRequested, this, [this, id] { Q_EMIT deleteRequested(id); });
    return row;
}

void ManageTagsSheet::setTags(const QList<Tag>& tags) {
    QHash<QUuid, ManageTagsRow*> kept;
    QList<QUuid> order;
    for (const Tag& tag : tags) {
        ManageTagsRow* row = m_rows.take(tag.id);
        if (row)
            row->setTag(tag);
        else
            row = makeRow(tag);
        kept.insert(tag.id, row);
        order.append(tag.id);
    }
    // Rows of tags gone from the list go with their drafts.
    // A row may go from its own delete button: it is deleted once that click has returned.
    for (ManageTagsRow* row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows = std::move(kept);
    m_order = std::move(order);

    while (QLayoutItem* item = m_rowLayout->takeAt(0)) {
        if (qobject_cast<QFrame*>(item->widget()))
            delete item->widget();
        delete item;
    }
    for (const QUuid& id : std::as_const(m_order)) {
        m_rowLayout->addWidget(m_rows.value(id));
        auto* const divider = new QFrame(m_scroll->widget());
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        m_rowLayout->addWidget(divider);
    }
    m_rowLayout->addStretch(1);
    m_empty->setVisible(tags.isEmpty());
    m_scroll->setVisible(!tags.isEmpty());
    m_scroll->setMinimumHeight(std::min(360, m_scroll->widget()->sizeHint().height()));
}

QList<ManageTagsRow*> ManageTagsSheet::rows() const {
    QList<ManageTagsRow*> rows;
    for (const QUuid& id : m_order)
        rows.append(m_rows.value(id));
    return rows;
}

} // namespace pelicarte
