/*
 * Lets the user write or change one prompt and passes the result to the curation model on saving.
 * The draft fills the fields once; from then on the fields hold the working text, and only the
 * draft's promptId is used again. That id decides the wording of the dialog as well as whether
 * saving updates a prompt or creates one.
 */
#include "PelicarteKit/screens/settings/PromptEditorSheet.h"

#include "PelicarteKit/curation/CurationAsking.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/settings/BlankDraft.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using SettingsStyle::TextStyle;

} // namespace

// m_draft is declared before m_save, so it is already filled when the button's text is chosen; the
// draft parameter has been moved from by then and must not be read.
PromptEditorSheet::PromptEditorSheet(CurationAsking& curation, PromptDraft draft, QWidget* parent)
    : QDialog(parent), m_curation(curation), m_draft(std::move(draft)),
      m_label(new QLineEdit(this)), m_body(new QPlainTextEdit(this)),
      m_save(new QPushButton(m_draft.promptId ? tr("Save") : tr("Add"), this)) {
    setObjectName(QStringLiteral("promptEditorSheet"));
    const QString title = m_draft.promptId ? tr("Edit prompt") : tr("New prompt");
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(420, 280);
    resize(480, 360);
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    auto* const heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(SettingsStyle::symbol(QStringLiteral("text.bubble.fill"),
                                             IconCatalogue::accent(palette()),
                                             SettingsStyle::pixelSize(TextStyle::title3), this));
    heading->addWidget(SettingsStyle::label(title, TextStyle::title3, QFont::DemiBold,
                                            palette().color(QPalette::WindowText), this));
    heading->addStretch(1);
    column->addLayout(heading);

    const auto caption = [this](const QString& text) {
        return SettingsStyle::label(text, TextStyle::caption, QFont::Medium,
                                    SettingsStyle::secondary(palette()), this);
    };
    column->addWidget(caption(tr("Label")));
    m_label->setObjectName(QStringLiteral("promptLabelField"));
    m_label->setPlaceholderText(tr("Short label"));
    m_label->setAccessibleName(tr("Label"));
    m_label->setText(m_draft.label);
    column->addWidget(m_label);
    column->addWidget(caption(tr("Prompt body")));
    m_body->setObjectName(QStringLiteral("promptBodyField"));
    m_body->setAccessibleName(tr("Prompt body"));
    m_body->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_body->setMinimumHeight(140);
    m_body->setMaximumHeight(280);
    // Tab moves on to the next control instead of being typed into the body, so the buttons stay
    // reachable from the keyboard.
    m_body->setTabChangesFocus(true);
    m_body->setPlainText(m_draft.body);
    column->addWidget(m_body, 1);

    auto* const buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* const cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelPromptButton"));
    // Push buttons in a dialog are auto-default, so a focused Cancel would otherwise take over
    // from Save as the default button.
    cancel->setAutoDefault(false);
    m_save->setObjectName(QStringLiteral("savePromptButton"));
    m_save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_label, &QLineEdit::textChanged, this, &PromptEditorSheet::showEnablement);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The texts are handed over before the dialog closes; accept by itself saves nothing.
    connect(m_save, &QPushButton::clicked, this, [this] {
        commit();
        accept();
    });
    // The label was filled before its signal was connected, so the button's first state has to be
    // set here.
    showEnablement();
}

// Reads the fields rather than m_draft, whose label and body still hold the opening texts. It does
// not test for a blank label itself: that rule lives in the enabled state of the button, so a
// direct caller has to keep it.
void PromptEditorSheet::commit() {
    const QString label = m_label->text();
    const QString body = m_body->toPlainText();
    if (m_draft.promptId)
        m_curation.updateCannedPrompt(*m_draft.promptId, label, body);
    else
        m_curation.createCannedPrompt(label, body);
}

// Just the label is required; a prompt may be saved with an empty body, for which PromptRow has a
// substitute text.
void PromptEditorSheet::showEnablement() {
    m_save->setEnabled(!isBlankDraft(m_label->text()));
}

} // namespace pelicarte
