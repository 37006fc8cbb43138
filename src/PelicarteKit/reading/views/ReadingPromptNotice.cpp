/*
 * Builds the notice shown while a prompt awaits the user, as a column of headline, optional quote
 * and hint. The constructor does all the work once: colours and font sizes are worked out there
 * from isLight and the widget's font, and nothing here updates them afterwards. The static methods
 * hold the wording and the choices, so they can be called without a widget.
 */
#include "PelicarteKit/reading/views/ReadingPromptNotice.h"

#include "PelicarteKit/icons/SymbolLabel.h"
#include "PelicarteKit/reading/views/ReadingColors.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

QLabel* noticeText(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* const label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and a quote that looks like markup would be rendered
    // instead of shown as it stands.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    // The label's own palette is copied and one role replaced, which leaves its other colours as
    // they were.
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

// Scales the point size and sets the weight outright: a base of 20 points at 0.85 gives 17, and a
// bold base becomes normal unless a weight is passed.
QFont scaledFont(const QFont& base, qreal scale, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * scale);
    font.setWeight(weight);
    return font;
}

} // namespace

ReadingPromptNotice::ReadingPromptNotice(const SessionStatus::AwaitingPrompt& prompt, const QString& assistantName,
                                         bool isLight, QWidget* parent)
    : ReadingStripFrame(ReadingColors::withOpacity(accent(isLight), isLight ? 0.10 : 0.16),
                        accent(isLight), parent) {
    setObjectName(QStringLiteral("promptNotice"));
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(4);
    // Made without a parent; addLayout below hands it to the column, which then owns it.
    auto* const headline = new QHBoxLayout;
    headline->setSpacing(6);
    const QFont caption = scaledFont(font(), 0.85, QFont::DemiBold);
    headline->addWidget(symbolLabel(QStringLiteral("hand.raised.fill"),
                                    QFontMetrics(caption).height(), accent(isLight), this));
    QLabel* const title = noticeText(promptHeadline(prompt.kind, assistantName), caption,
                                     accent(isLight), this);
    title->setObjectName(QStringLiteral("promptHeadline"));
    headline->addWidget(title, 1);
    column->addLayout(headline);
    // This check also guards the dereference of prompt.quote. When it fails, m_quote stays null,
    // so callers of quoteLabel must expect null.
    if (showsQuote(prompt.quote)) {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(13);
        m_quote = noticeText(*prompt.quote, mono, ReadingColors::primaryText(isLight), this);
        m_quote->setObjectName(QStringLiteral("promptQuote"));
        m_quote->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(m_quote);
    }
    QLabel* const hintLabel =
        noticeText(hint(), scaledFont(font(), 0.8), ReadingColors::secondaryText(isLight), this);
    hintLabel->setObjectName(QStringLiteral("promptHint"));
    column->addWidget(hintLabel);
}

// The usage limit and key press headlines leave the assistant's name out. The kind "other" breaks
// out to the general sentence at the end, so a headline is returned for it too.
QString ReadingPromptNotice::promptHeadline(SessionStatus::WaitingPromptKind kind, const QString& assistantName) {
    switch (kind) {
    case SessionStatus::WaitingPromptKind::toolPermission:
        return assistantName + QStringLiteral(" needs your choice:");
    case SessionStatus::WaitingPromptKind::yesNo:
        return assistantName + QStringLiteral(" needs a yes or no:");
    case SessionStatus::WaitingPromptKind::rateLimit:
        return QStringLiteral("Paused on a usage limit:");
    case SessionStatus::WaitingPromptKind::pressAnyKey:
        return QStringLiteral("Waiting for you to continue:");
    case SessionStatus::WaitingPromptKind::other:
        break;
    }
    return assistantName + QStringLiteral(" is waiting for your input:");
}

// Trimming serves the test alone: a quote of spaces and line breaks is refused, while "  1. Yes"
// passes and keeps its indent on screen.
bool ReadingPromptNotice::showsQuote(const std::optional<QString>& quote) {
    return quote && !quote->trimmed().isEmpty();
}

QColor ReadingPromptNotice::accent(bool isLight) {
    // The warm accent the parse-failure banner wears too.
    return ReadingColors::parseFailureAccent(isLight);
}

QString ReadingPromptNotice::hint() {
    return QStringLiteral("Type your answer below \u2014 for a numbered choice, just send the "
                          "number.");
}

} // namespace pelicarte
