#include "PelicarteKit/screens/sessions/ManageTagsRow.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sessions/TagColorPicker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace pelicarte {

ManageTagsRow::ManageTagsRow(const Tag& tag, QWidget* parent)
    : QWidget(parent), m_tag(tag), m_name(new QLineEdit(this)),
      m_picker(new TagColorPicker(tag.color, this)), m_delete(new QToolButton(this)) {
    setObjectName(QStringLiteral("manageTagsRow"));
    m_name->setObjectName(QStringLiteral("manageTagName"));
    m_name->setPlaceholderText(tr("Tag name"));
    m_name->setAccessibleName(tr("Tag name"));
    m_name->setMaximumWidth(160);
    m_name->setText(tag.name);
    m_name->installEventFilter(this);
    m_picker->setAccessibleName(tr("Color of ") + tag.name);
    m_delete->setObjectName(QStringLiteral("manageTagDelete"));
    m_delete->setAutoRaise(true);
    m_delete->setIcon(IconCatalogue::icon(QStringLiteral("trash"), QColor(0xFF, 0x3B, 0x30)));
    m_delete->setAccessibleName(tr("Delete tag ") + tag.name);
    m_delete->setToolTip(tr("Delete tag"));
    m_delete->setFocusPolicy(Qt::StrongFocus);

    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(m_name);
    row->addWidget(m_picker, 1);
    row->addWidget(m_delete);

    connect(m_picker, &TagColorPicker::picked, this, &ManageTagsRow::recolorRequested);
    connect(m_delete, &QToolButton::clicked, this, &ManageTagsRow::deleteRequested);
}

void ManageTagsRow::setTag(const Tag& tag) {
    m_tag = tag;
    m_picker->setSelected(tag.color);
}

void ManageTagsRow::commitRename() {
    const QString trimmed = m_name->text().trimmed();
    if (trimmed.isEmpty() || trimmed == m_tag.name)
        return;
    Q_EMIT renameRequested(trimmed);
}

bool ManageTagsRow::eventFilter(QObject* watched, QEvent* event) {
    // Return renames this tag and stops there: it must not also press the sheet's "Done".
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitRename();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pelicarte
