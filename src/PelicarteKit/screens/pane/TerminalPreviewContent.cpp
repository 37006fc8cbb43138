/*
 * Lays out the preview of a captured screen: a title, a summary line, and below a divider either a
 * notice or the read-only text. The constructor builds all the widgets and then calls setRawText,
 * which can be called again for newer text. TerminalPreview::render decides the summary, the
 * displayed text and whether the capture counts as empty. The full session label is kept apart
 * from the title, so the title can be shortened afresh whenever the width changes.
 */
#include "PelicarteKit/screens/pane/TerminalPreviewContent.h"

#include "PelicarteCore/status/TerminalPreview.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

QLabel* previewSecondaryLabel(qreal scale, QWidget* parent) {
    auto* const label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    QPalette colours = label->palette();
    // QLabel paints its text with the WindowText role, so the muted placeholder colour has to be
    // copied into that role to take effect.
    colours.setColor(QPalette::WindowText, colours.color(QPalette::PlaceholderText));
    label->setPalette(colours);
    return label;
}

} // namespace

TerminalPreviewContent::TerminalPreviewContent(const std::optional<QString>& rawText,
                                               const QString& sessionLabel, QWidget* parent)
    : QWidget(parent), m_sessionLabel(sessionLabel) {
    setObjectName(QStringLiteral("terminalPreviewContent"));
    setMinimumSize(320, 200);
    setMaximumSize(580, 600);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);

    auto* const header = new QVBoxLayout;
    header->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    // An ignored width stops a long label from dictating the layout's width, and stops the
    // shortened text from feeding back into it.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The visible title may be shortened, so assistive tools get the full label here.
    m_title->setAccessibleName(sessionLabel);
    QFont headline = m_title->font();
    headline.setWeight(QFont::DemiBold);
    m_title->setFont(headline);
    m_summary = previewSecondaryLabel(0.85, this);
    header->addWidget(m_title);
    header->addWidget(m_summary);
    layout->addLayout(header);

    auto* const divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    m_empty = previewSecondaryLabel(0.95, this);
    m_empty->setText(tr("Nothing captured yet. Open the session to see it live."));
    m_empty->setWordWrap(true);
    m_empty->setMinimumHeight(80);
    m_empty->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(m_empty, 1);

    m_screen = new QPlainTextEdit(this);
    m_screen->setObjectName(QStringLiteral("terminalPreviewText"));
    m_screen->setAccessibleName(tr("Screen text"));
    m_screen->setReadOnly(true);
    m_screen->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Wrapping would break the column alignment of terminal output; long lines scroll sideways
    // instead.
    m_screen->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_screen->setFrameShape(QFrame::NoFrame);
    m_screen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_screen->document()->setDocumentMargin(4);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Matches the summary's reduced size: with a 10 point default font, both use 8.5 points.
    mono.setPointSizeF(m_summary->font().pointSizeF());
    m_screen->setFont(mono);
    layout->addWidget(m_screen, 1);

    elideTitle();
    // Comes last because it writes to the summary, the notice and the text view, which must exist
    // by then.
    setRawText(rawText);
}

void TerminalPreviewContent::setRawText(const std::optional<QString>& rawText) {
    const TerminalPreview::Rendered rendered = TerminalPreview::render(rawText);
    m_summary->setText(rendered.amountSummary);
    m_empty->setVisible(rendered.isEmpty);
    m_screen->setVisible(!rendered.isEmpty);
    // Replacing the text would lose the reader's selection and scroll position, so an unchanged
    // capture is left alone. Changed text starts again from the top.
    if (m_screen->toPlainText() != rendered.displayText) {
        m_screen->setPlainText(rendered.displayText);
        m_screen->verticalScrollBar()->setValue(0);
    }
}

// Lies between the minimum of 320 by 200 and the maximum of 580 by 600, so neither limit alters
// it.
QSize TerminalPreviewContent::sizeHint() const {
    return {480, 380};
}

void TerminalPreviewContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elideTitle();
}

// Starts from the full label rather than the title's present text; otherwise characters dropped at
// a narrow width would not return when the widget grows. Cutting in the middle keeps both ends of
// the label readable.
void TerminalPreviewContent::elideTitle() {
    m_title->setText(
        m_title->fontMetrics().elidedText(m_sessionLabel, Qt::ElideMiddle, m_title->width()));
}

} // namespace pelicarte
