/*
 * Draws one prompt as two shortened lines with edit and delete buttons, and only reports the
 * clicks, leaving the action to its owner. The row keeps a full copy of the prompt, and the labels
 * hold a version cut to the current width. Both a new prompt and a resize therefore go through
 * elide, which cuts again from the full text.
 */
#include "PelicarteKit/screens/settings/PromptRow.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/ui/IconTooltip.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using SettingsStyle::TextStyle;

// The button carries no text, so help is the user's explanation of the symbol, while name is just
// the object name.
QPushButton* iconButton(const char* symbol, const QColor& colour, const QString& help,
                        const char* name, QWidget* parent) {
    auto* const button =
        new QPushButton(IconCatalogue::icon(QLatin1String(symbol), colour), QString(), parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    iconTooltip(*button, help, true);
    return button;
}

// The whole text on one line: line breaks would otherwise open further lines.
QString oneLine(QString text) {
    // Characters are replaced one for one, so a "\r\n" pair becomes two spaces.
    return text.replace(u'\n', u' ').replace(u'\r', u' ');
}

} // namespace

PromptRow::PromptRow(const CannedPrompt& prompt, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("promptRow"));
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    auto* const texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_label = SettingsStyle::label(QString(), TextStyle::callout, QFont::Medium,
                                   palette().color(QPalette::WindowText), this);
    m_label->setObjectName(QStringLiteral("promptLabel"));
    m_body = SettingsStyle::label(QString(), TextStyle::caption, QFont::Normal,
                                  SettingsStyle::secondary(palette()), this);
    m_body->setObjectName(QStringLiteral("promptBody"));
    for (QLabel* const text : {m_label, m_body}) {
        // Prompts are free text, and plain format keeps anything that looks like markup from being
        // rendered as such.
        text->setTextFormat(Qt::PlainText);
        // With the Ignored policy below, a long prompt cannot widen the row: the layout sets the
        // label's width, and the text is then cut to it.
        text->setMinimumWidth(1);
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Presses on the texts reach the list, which drags the row.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(text);
    }
    row->addLayout(texts, 1);
    auto* const edit = iconButton("square.and.pencil", palette().color(QPalette::ButtonText),
                                  tr("Edit prompt"), "editPromptButton", this);
    auto* const remove =
        iconButton("trash", SettingsStyle::red(), tr("Delete prompt"), "deletePromptButton", this);
    row->addWidget(edit);
    row->addWidget(remove);
    connect(edit, &QPushButton::clicked, this, &PromptRow::editRequested);
    connect(remove, &QPushButton::clicked, this, &PromptRow::deleteRequested);
    // Comes last because it writes to both labels. They have not been laid out yet, so resizeEvent
    // cuts the texts again once the row has its real width.
    present(prompt);
}

void PromptRow::present(const CannedPrompt& prompt) {
    m_prompt = prompt;
    setAccessibleName(prompt.label);
    elide();
}

QString PromptRow::shownLabel() const {
    return oneLine(m_prompt.label);
}

QString PromptRow::shownBody() const {
    // Only a body of no characters gets the substitute; one made of spaces is shown as it is.
    return m_prompt.body.isEmpty() ? tr("(empty body)") : oneLine(m_prompt.body);
}

void PromptRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

void PromptRow::elide() {
    for (auto [text, whole] : {std::pair{m_label, shownLabel()}, std::pair{m_body, shownBody()}}) {
        // Measures with the label's own font and starts from the whole text, not the one on
        // display, so widening the row brings back what was cut.
        text->setText(text->fontMetrics().elidedText(whole, Qt::ElideRight, text->width()));
        text->setToolTip(whole);
    }
}

} // namespace pelicarte
