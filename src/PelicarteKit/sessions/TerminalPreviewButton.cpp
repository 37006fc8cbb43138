/*
 * A click either hides the open popup or builds a new one from the text held at that moment, so
 * setRawText() leaves a popup already on screen as it is. The popup is a child of the button and
 * stays allocated while hidden, until the next opening replaces it.
 */
#include "PelicarteKit/sessions/TerminalPreviewButton.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace pelicarte {

TerminalPreviewButton::TerminalPreviewButton(const std::optional<QString>& rawText,
                                             const QString& sessionLabel, QWidget* parent)
    : QToolButton(parent), m_rawText(rawText), m_sessionLabel(sessionLabel) {
    setAutoRaise(true);
    setIcon(IconCatalogue::icon(QStringLiteral("text.viewfinder"),
                                palette().color(QPalette::PlaceholderText), 16));
    setToolTip(tr("Peek at this session's screen"));
    setAccessibleName(tr("Peek at this session's screen"));
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QToolButton::clicked, this, &TerminalPreviewButton::toggle);
}

void TerminalPreviewButton::setRawText(const std::optional<QString>& rawText) {
    m_rawText = rawText;
}

bool TerminalPreviewButton::isShowing() const {
    return m_popup && m_popup->isVisible();
}

QString TerminalPreviewButton::shownText() const {
    // A missing capture and an empty one count alike: both give the placeholder sentence.
    if (m_rawText && !m_rawText->isEmpty())
        return *m_rawText;
    return tr("Nothing captured yet. Open the session to see it live.");
}

void TerminalPreviewButton::toggle() {
    if (isShowing()) {
        m_popup->hide();
        return;
    }
    // Null on the first click, which delete accepts; later it frees the hidden popup, so they
    // don't pile up as children of the button.
    delete m_popup;
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::StyledPanel);
    m_popup->setAccessibleName(m_sessionLabel);
    auto* const layout = new QVBoxLayout(m_popup);
    auto* const text = new QLabel(shownText(), m_popup);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    m_popup->adjustSize();
    // (0, height()) is the button's bottom left corner, mapped to screen coordinates because a
    // popup is a top-level window.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
}

} // namespace pelicarte
