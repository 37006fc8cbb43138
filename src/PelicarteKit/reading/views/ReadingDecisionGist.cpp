/*
 * Builds a tinted strip once in the constructor and afterwards changes its texts, one colour and
 * the visibility of its parts through showSummary. The constructor leaves the body, answer and
 * reason empty, so a showSummary call has to follow before the strip says anything. Each such call
 * sets the whole state from its two arguments and keeps nothing from the call before. Whether the
 * strip belongs on screen at all is a separate question, answered by a free function that touches
 * no widget.
 */
#include "PelicarteKit/reading/views/ReadingDecisionGist.h"

#include "PelicarteKit/icons/SymbolLabel.h"
#include "PelicarteKit/reading/views/ReadingColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// The base font has to carry a point size, because the scale multiplies it: 10 points at 0.85 give
// 8.5. The colour goes into the label's own palette, which showSummary later edits for the body.
QLabel* gistText(const QFont& base, qreal scale, QFont::Weight weight, const QColor& colour,
                 QWidget* parent) {
    auto* const label = new QLabel(parent);
    // QLabel would otherwise detect markup by itself and render tags found in a summary.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * scale);
    font.setWeight(weight);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

constexpr qreal gistCaption = 0.85;
constexpr qreal gistCaption2 = 0.8;
constexpr qreal gistCallout = 0.95;

} // namespace

bool shouldShowReadingDecisionGist(bool isWaiting, bool hasSummary, bool isInFlight) {
    // Waiting alone is not enough: without a summary or a running request the strip would hold
    // only its title.
    return isWaiting && (hasSummary || isInFlight);
}

// The light flag is fixed for the widget's life and most colours are set here once, so a change of
// theme needs a new widget.
ReadingDecisionGist::ReadingDecisionGist(bool isLight, QWidget* parent)
    : ReadingStripFrame(ReadingColors::withOpacity(purple(), isLight ? 0.05 : 0.10), purple(),
                        parent),
      m_isLight(isLight) {
    setObjectName(QStringLiteral("decisionGist"));
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);
    auto* const header = new QHBoxLayout;
    header->setSpacing(6);
    QLabel* const title = gistText(font(), gistCaption, QFont::DemiBold,
                                   ReadingColors::secondaryText(isLight), this);
    title->setText(tr("In short"));
    title->setObjectName(QStringLiteral("gistHeader"));
    // The symbol takes its height from the title's metrics, so the title must exist with its
    // scaled font first.
    header->addWidget(
        symbolLabel(QStringLiteral("sparkles"), title->fontMetrics().height(), purple(), this));
    header->addWidget(title);
    header->addStretch(1);
    header->addSpacing(4);
    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(QStringLiteral("gistSpinner"));
    // An empty range from 0 to 0 puts the bar in its busy state, with no progress value to feed.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(40, 8);
    m_spinner->setAccessibleName(tr("Summarizing"));
    header->addWidget(m_spinner);
    column->addLayout(header);
    m_body = gistText(font(), gistCallout, QFont::Normal, ReadingColors::primaryText(isLight), this);
    m_body->setObjectName(QStringLiteral("gistBody"));
    column->addWidget(m_body);

    // Answer and reason are children of this box, so hiding it hides both, whatever their own
    // visibility.
    m_box = new ReadingStripFrame(ReadingColors::withOpacity(purple(), isLight ? 0.08 : 0.16),
                                  std::nullopt, this, 8);
    m_box->setObjectName(QStringLiteral("gistAnswerBox"));
    auto* const box = new QVBoxLayout(m_box);
    box->setContentsMargins(8, 8, 8, 8);
    box->setSpacing(3);
    QLabel* const label = gistText(font(), gistCaption2, QFont::DemiBold,
                                   ReadingColors::secondaryText(isLight), m_box);
    label->setText(tr("Recommended answer"));
    box->addWidget(label);
    m_answer = gistText(font(), gistCallout, QFont::Normal, ReadingColors::primaryText(isLight),
                        m_box);
    m_answer->setObjectName(QStringLiteral("gistAnswer"));
    box->addWidget(m_answer);
    // Tertiary: the secondary grey, fainter.
    m_reason = gistText(font(), gistCaption2, QFont::Normal,
                        ReadingColors::withOpacity(ReadingColors::primaryText(isLight), 0.3), m_box);
    m_reason->setObjectName(QStringLiteral("gistReason"));
    box->addWidget(m_reason);
    column->addWidget(m_box);
}

void ReadingDecisionGist::showSummary(const std::optional<WaitingDecisionSummary>& summary,
                               bool inFlight) {
    // Independent of the text: while a request runs over an existing summary, the spinner and that
    // summary show together.
    m_spinner->setVisible(inFlight);
    // Trimming serves the test only; a summary that passes is shown with its own whitespace.
    const bool hasText = summary && !summary->summary.trimmed().isEmpty();
    QPalette colours = m_body->palette();
    // Chosen again on every call because the same label shows both the grey placeholder and the
    // summary, and must return to the primary colour.
    colours.setColor(QPalette::WindowText, hasText ? ReadingColors::primaryText(m_isLight)
                                                   : ReadingColors::secondaryText(m_isLight));
    m_body->setPalette(colours);
    m_body->setText(hasText    ? summary->summary
                    : inFlight ? tr("Summarizing what this is asking\u2026")
                               : QString());
    m_body->setVisible(hasText || inFlight);
    const std::optional<QString> reply = readingRecommendedReply(summary);
    // Without a reply the whole box goes, so a reason that arrives alone is not seen.
    m_box->setVisible(reply.has_value());
    m_answer->setText(reply.value_or(QString()));
    const bool hasReason = summary && !summary->recommendedReason.trimmed().isEmpty();
    m_reason->setText(hasReason ? summary->recommendedReason : QString());
    m_reason->setVisible(hasReason);
}

std::optional<QString>
ReadingDecisionGist::readingRecommendedReply(const std::optional<WaitingDecisionSummary>& summary) {
    if (!summary)
        return std::nullopt;
    // The number wins over the text: number 2 with the reply "yes" gives "2".
    if (summary->selectionNumber)
        return QString::number(*summary->selectionNumber);
    if (!summary->recommendedReply.isEmpty())
        return summary->recommendedReply;
    return std::nullopt;
}

// Static because the constructor needs it for the base class's arguments, before this object's own
// members exist.
QColor ReadingDecisionGist::purple() {
    return QColor(175, 82, 222);
}

} // namespace pelicarte
