/*
 * Lays out a name field, a colour picker and an "Add" button, and passes the draft to the curation
 * service on a click or on Return. The service decides whether the tag is created, and the row
 * resets itself only when it was.
 */
#include "PelicarteKit/screens/settings/AddTagRow.h"

#include "PelicarteKit/curation/CurationAsking.h"
#include "PelicarteKit/screens/sessions/TagColorPicker.h"
#include "PelicarteKit/screens/settings/BlankDraft.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace pelicarte {

AddTagRow::AddTagRow(CurationAsking& curation, QWidget* parent)
    : QWidget(parent), m_curation(curation), m_name(new QLineEdit(this)),
      m_color(new TagColorPicker(TagColor::blue, this)), m_add(new QPushButton(tr("Add"), this)) {
    setObjectName(QStringLiteral("addTagRow"));
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    m_name->setObjectName(QStringLiteral("newTagName"));
    m_name->setPlaceholderText(tr("New tag name"));
    m_name->setAccessibleName(tr("New tag name"));
    m_name->setMaximumWidth(200);
    m_add->setObjectName(QStringLiteral("addTagButton"));
    m_add->setDefault(true);
    row->addWidget(m_name);
    row->addWidget(m_color);
    row->addStretch(1);
    row->addWidget(m_add);
    connect(m_name, &QLineEdit::textChanged, this, &AddTagRow::showEnablement);
    // Return adds also while the button is disabled: the model refuses a blank name itself.
    connect(m_name, &QLineEdit::returnPressed, this, &AddTagRow::commit);
    connect(m_add, &QPushButton::clicked, this, &AddTagRow::commit);
    // No textChanged has been emitted yet, so the button's first state has to be set by hand.
    showEnablement();
}

void AddTagRow::commit() {
    // The name is handed over as typed, without trimming. On refusal both the name and the colour
    // stay for the user to correct.
    if (!m_curation.createTag(m_name->text(), m_color->selected()))
        return;
    // Clearing a filled field emits textChanged, which disables the button again through
    // showEnablement.
    m_name->clear();
    m_color->setSelected(TagColor::blue);
}

void AddTagRow::showEnablement() {
    m_add->setEnabled(!isBlankDraft(m_name->text()));
}

} // namespace pelicarte
