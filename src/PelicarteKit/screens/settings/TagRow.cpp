/*
 * Shows one tag and turns clicks on it into requests to the curation object. The name slot is a
 * stack of two pages, the pill and a text field; beginRename switches to the field and
 * commitRename switches back, with m_editingName telling which state holds. A rename, recolour or
 * delete is only asked for here: the row's own copy of the tag changes when present is called.
 */
#include "PelicarteKit/screens/settings/TagRow.h"

#include "PelicarteKit/curation/CurationAsking.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sessions/TagColorPicker.h"
#include "PelicarteKit/screens/sessions/TagPill.h"
#include "PelicarteKit/ui/IconTooltip.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace pelicarte {

namespace {

// An unnamed tag still shows a pill to click.
Tag shownInPill(Tag tag) {
    // Works on a copy, so the substitute word never reaches m_tag, the accessible name or the
    // rename field.
    if (tag.name.isEmpty())
        tag.name = QStringLiteral("tag");
    return tag;
}

} // namespace

TagRow::TagRow(CurationAsking& curation, const Tag& tag, QWidget* parent)
    : QWidget(parent), m_curation(curation), m_tag(tag), m_nameSlot(new QStackedWidget(this)),
      m_pillButton(new QPushButton(m_nameSlot)), m_nameField(new QLineEdit(m_nameSlot)),
      m_color(new TagColorPicker(tag.color, this)) {
    setObjectName(QStringLiteral("tagRow"));
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);

    m_pillButton->setObjectName(QStringLiteral("tagPillButton"));
    m_pillButton->setFlat(true);
    m_pillButton->setToolTip(tr("Click to rename"));
    auto* const face = new QHBoxLayout(m_pillButton);
    face->setContentsMargins(0, 0, 0, 0);
    m_nameField->setObjectName(QStringLiteral("tagNameField"));
    m_nameField->setPlaceholderText(tr("Name"));
    m_nameField->setAccessibleName(tr("Name"));
    m_nameField->setMaximumWidth(160);
    m_nameSlot->addWidget(m_pillButton);
    m_nameSlot->addWidget(m_nameField);
    row->addWidget(m_nameSlot);
    row->addStretch(1);
    row->addWidget(m_color);

    auto* const trash = new QPushButton(
        IconCatalogue::icon(QStringLiteral("trash"), SettingsStyle::red()), QString(), this);
    trash->setObjectName(QStringLiteral("deleteTagButton"));
    trash->setFlat(true);
    iconTooltip(*trash, tr("Delete tag"), true);
    row->addWidget(trash);

    connect(m_pillButton, &QPushButton::clicked, this, &TagRow::beginRename);
    // Return, and the field losing the focus (whether or not the text changed); once a commit
    // ended the edit, the other does nothing.
    connect(m_nameField, &QLineEdit::returnPressed, this, &TagRow::commitRename);
    m_nameField->installEventFilter(this);
    connect(m_color, &TagColorPicker::picked, this,
            [this](TagColor color) { m_curation.recolorTag(m_tag.id, color); });
    connect(trash, &QPushButton::clicked, this, &TagRow::confirmDelete);
    present(tag);
}

void TagRow::present(const Tag& tag) {
    m_tag = tag;
    // On the first call m_pill is null and the delete does nothing. The name field is left alone,
    // so a rename in progress goes on.
    delete m_pill;
    m_pill = new TagPill(shownInPill(tag), TagPill::Style::labelled, m_pillButton);
    // Without this the pill would take the clicks meant for the button beneath it.
    m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pillButton->layout()->addWidget(m_pill);
    // The button has neither text nor icon to work its size from, so the pill's size is passed on
    // as its minimum.
    m_pillButton->setMinimumSize(m_pill->sizeHint());
    m_pillButton->setAccessibleName(tr("Tag %1").arg(tag.name));
    m_color->setSelected(tag.color);
}

bool TagRow::eventFilter(QObject* watched, QEvent* event) {
    // The field's own context menu takes the focus without ending the edit.
    if (watched == m_nameField && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        commitRename();
    // The base class returns false, so the field still receives the event and handles it as usual.
    return QWidget::eventFilter(watched, event);
}

void TagRow::beginRename() {
    m_nameField->setText(m_tag.name);
    m_editingName = true;
    m_nameSlot->setCurrentWidget(m_nameField);
    // The field exists on screen only after this turn of the event loop.
    QTimer::singleShot(0, m_nameField, [this] { m_nameField->setFocus(Qt::OtherFocusReason); });
}

void TagRow::commitRename() {
    if (!m_editingName)
        return;
    // Cleared before the page switch: hiding the focused field makes it lose the focus, and the
    // event filter then calls this method again. That inner call must find the edit already over,
    // or the rename could be asked for twice.
    m_editingName = false;
    const QString name = m_nameField->text().trimmed();
    m_nameSlot->setCurrentWidget(m_pillButton);
    // Blank or unchanged text ends the edit without a request. For a tag named "bugs", typing "
    // bugs " asks for nothing, since the spaces are trimmed first.
    if (!name.isEmpty() && name != m_tag.name)
        m_curation.renameTag(m_tag.id, name);
}

void TagRow::confirmDelete() {
    QMessageBox box(QMessageBox::Warning, tr("Delete \"%1\"?").arg(m_tag.name),
                    tr("Delete \"%1\"?").arg(m_tag.name), QMessageBox::NoButton, this);
    box.setInformativeText(tr("This tag will be removed from every session it's currently on."));
    QPushButton* const remove = box.addButton(tr("Delete"), QMessageBox::DestructiveRole);
    box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.exec();
    // Escape counts as Cancel, the one button with the reject role, so it deletes nothing.
    if (box.clickedButton() == remove)
        m_curation.deleteTag(m_tag.id);
}

} // namespace pelicarte
