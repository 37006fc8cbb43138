/*
 * Builds a small dialog around one text field and reports to its owner by signal. Each edit of the
 * field decides whether the create button is enabled. Pressing it emits createRequested without
 * closing the dialog, so closing stays with the receiver, which can read the text through draft().
 */
#include "PelicarteKit/screens/workspaces/NewWorkspaceSheet.h"

#include "PelicarteKit/screens/waiting/SymbolGlyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

NewWorkspaceSheet::NewWorkspaceSheet(QWidget* parent)
    : QDialog(parent), m_field(new QLineEdit(this)), m_cancel(new QPushButton(tr("Cancel"), this)),
      m_create(new QPushButton(tr("Create"), this)) {
    setObjectName(QStringLiteral("newWorkspaceSheet"));
    setWindowTitle(tr("New workspace"));
    setAccessibleName(tr("New workspace"));
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(320);
    auto* const title = new QLabel(tr("New workspace"), this);
    title->setFont(SymbolGlyph::scaledFont(font(), 1.0, QFont::Bold));
    m_field->setPlaceholderText(tr("Name"));
    m_field->setAccessibleName(tr("Name"));
    // A push button in a dialog is auto-default unless told otherwise, and Return would press this
    // one while it had the focus.
    m_cancel->setAutoDefault(false);
    m_create->setDefault(true);
    m_create->setEnabled(false);
    // Escape rejects the dialog as "Cancel" does.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &NewWorkspaceSheet::createRequested);
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_create->setEnabled(!text.trimmed().isEmpty()); });

    auto* const buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(title);
    column->addWidget(m_field);
    column->addLayout(buttons);
}

void NewWorkspaceSheet::clearDraft() {
    // Clearing a field that holds text fires textChanged, which disables the create button again.
    m_field->clear();
}

QString NewWorkspaceSheet::draft() const {
    // The text comes back as typed: " api " enables the button and is returned with its spaces.
    return m_field->text();
}

} // namespace pelicarte
