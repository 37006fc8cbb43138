/*
 * Shows a popup with a session's captured text beneath an icon button. The button keeps the latest
 * text and label, hands them to a new TerminalPreviewContent on opening, and forwards later text
 * to it while it exists. Closing the popup destroys it together with its content, and the QPointer
 * members then become null. In intercepting mode a left press opens the popup directly, while
 * keyboard activation still arrives through clicked.
 */
#include "PelicarteKit/screens/pane/TerminalPreviewButton.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/pane/TerminalPreviewContent.h"
#include "PelicarteKit/ui/IconTooltip.h"

#include <QFrame>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace pelicarte {

TerminalPreviewButton::TerminalPreviewButton(const std::optional<QString>& rawText,
                                             const QString& sessionLabel, bool interceptsRowTap,
                                             QWidget* parent)
    : QToolButton(parent), m_rawText(rawText), m_sessionLabel(sessionLabel),
      m_interceptsRowTap(interceptsRowTap) {
    setObjectName(QStringLiteral("terminalPreviewButton"));
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    setIcon(IconCatalogue::icon(QStringLiteral("text.viewfinder"),
                                palette().color(QPalette::PlaceholderText), 16));
    iconTooltip(*this, QString::fromUtf8(peekLabel), false);
    connect(this, &QToolButton::clicked, this, &TerminalPreviewButton::showPreview);
}

TerminalPreviewButton::TerminalPreviewButton(const std::optional<QString>& rawText,
                                             const QString& sessionLabel, QWidget* parent)
    : TerminalPreviewButton(rawText, sessionLabel, true, parent) {}

void TerminalPreviewButton::setRawText(const std::optional<QString>& rawText) {
    m_rawText = rawText;
    if (m_content)
        m_content->setRawText(rawText);
}

// Applies to the next popover; one that is already open keeps the label it was built with.
void TerminalPreviewButton::setSessionLabel(const QString& sessionLabel) {
    m_sessionLabel = sessionLabel;
}

void TerminalPreviewButton::showPreview() {
    if (isShowing())
        return;
    m_popover = new QFrame(this, Qt::Popup);
    m_popover->setObjectName(QStringLiteral("terminalPreviewPopover"));
    // Deletion on close also frees the content, which is a child of the popover, so every opening
    // builds a fresh pair.
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    m_popover->setFrameShape(QFrame::StyledPanel);
    m_popover->setAccessibleName(m_sessionLabel);
    auto* const layout = new QVBoxLayout(m_popover);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = new TerminalPreviewContent(m_rawText, m_sessionLabel, m_popover);
    layout->addWidget(m_content);
    m_popover->adjustSize();
    // A popup is a top-level window and needs global coordinates; the point (0, height()) is the
    // button's lower left corner. The size is settled before the popup is shown.
    m_popover->move(mapToGlobal(QPoint(0, height())));
    m_popover->show();
}

// The visibility test matters as well as the pointer: deletion after a close is deferred, so a
// closed popover can exist for a moment.
bool TerminalPreviewButton::isShowing() const {
    return m_popover && m_popover->isVisible();
}

TerminalPreviewContent* TerminalPreviewButton::content() const {
    return isShowing() ? m_content.data() : nullptr;
}

// Accepting the press keeps it from travelling up to the row. The base class does not see it, so
// the button is not put in its pressed state and clicked is not emitted for it.
void TerminalPreviewButton::mousePressEvent(QMouseEvent* event) {
    if (!m_interceptsRowTap || event->button() != Qt::LeftButton) {
        QToolButton::mousePressEvent(event);
        return;
    }
    event->accept();
    showPreview();
}

// Mirrors the press: the base class must not get a release whose press it was not given, and the
// row must not get it either.
void TerminalPreviewButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_interceptsRowTap || event->button() != Qt::LeftButton) {
        QToolButton::mouseReleaseEvent(event);
        return;
    }
    event->accept();
}

} // namespace pelicarte
