/*
 * Draws one session line and keeps its labels, tag pills and dot in step with a single Content
 * value. Changes come in through setContent(), which does nothing for an equal value and restyles
 * fonts, colours and icon only when the line starts or stops being the current one. Painting,
 * click timing and dragging read the stored content when they are needed, so they follow the last
 * setContent() without state of their own.
 */
#include "PelicarteKit/screens/sidebar/WorkspaceSessionLine.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/navigation/SessionDragPayload.h"
#include "PelicarteKit/screens/sessions/InlineTagPills.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace pelicarte {

namespace {

constexpr int maxVisibleTags = 3;

// Scales the font it is given, so callers pass the line's own font and not a label's: 13 points
// give 12.35 each time, where feeding the result back in would shrink the text at every change.
QFont calloutFont(QFont font, bool bold) {
    font.setPointSizeF(font.pointSizeF() * 0.95);
    font.setBold(bold);
    return font;
}

} // namespace

WorkspaceSessionLine::WorkspaceSessionLine(const Content& content, QWidget* parent)
    : SessionLineFrame(parent), m_check(new QLabel(this)), m_icon(new QLabel(this)),
      m_title(new QLabel(this)), m_server(new QLabel(this)),
      m_pills(new InlineTagPills({}, maxVisibleTags, this)), m_dot(new StatusDot({}, this)) {
    setObjectName(QStringLiteral("workspaceSessionLine"));
    m_title->setObjectName(QStringLiteral("workspaceSessionTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_server->setObjectName(QStringLiteral("workspaceSessionServer"));
    m_server->setTextFormat(Qt::PlainText);
    m_server->hide();
    m_icon->setFixedSize(14, 14);
    m_check->setObjectName(QStringLiteral("workspaceSessionCheck"));
    m_check->setFixedSize(12, 12);
    m_check->hide();
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(6);
    row->addWidget(m_check);
    row->addWidget(m_icon);
    row->addWidget(m_title);
    row->addWidget(m_server);
    row->addWidget(m_pills);
    row->addStretch(1);
    row->addWidget(m_dot);
    // Takes the same path as later updates. The title is still empty here, so everything is filled
    // in and styled.
    setContent(content);
}

void WorkspaceSessionLine::setContent(const Content& content) {
    // True until a label has been set. Without it, a first content equal to a default one would
    // count as unchanged, and the line would stay without its icon and fonts.
    const bool first = m_title->text().isEmpty() && m_content.label.isEmpty();
    if (!first && content == m_content)
        return;
    // Compares the old content with the new, so it must be taken before m_content is overwritten.
    const bool currentChanged = first || content.isCurrent != m_content.isCurrent;
    m_content = content;
    m_title->setText(content.label);
    m_server->setText(content.serverName.value_or(QString()));
    m_server->setVisible(content.serverName.has_value());
    m_pills->setTags(content.tags);
    m_dot->setInputs(content.dot);
    setAccessibleName(content.serverName ? content.label + tr(", on ") + *content.serverName
                                         : content.label);
    setAccessibleDescription(content.isCurrent ? tr("Shown in this window") : QString());
    m_check->setVisible(content.ticked.has_value());
    if (content.ticked) {
        const bool ticked = *content.ticked;
        m_check->setPixmap(IconCatalogue::icon(ticked ? QStringLiteral("checkmark.square.fill")
                                                      : QStringLiteral("square"),
                                               ticked ? IconCatalogue::accent(palette())
                                                      : palette().color(QPalette::PlaceholderText),
                                               12)
                               .pixmap(12, 12));
        m_check->setAccessibleName(ticked ? tr("Selected") : tr("Not selected"));
    }
    // What follows depends on isCurrent, so a new label, tag or dot alone ends here.
    if (!currentChanged)
        return;
    const QColor text =
        content.isCurrent ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    m_title->setFont(calloutFont(font(), content.isCurrent));
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, text);
    m_title->setPalette(titlePalette);
    m_server->setFont(calloutFont(font(), false));
    QPalette serverPalette = m_server->palette();
    serverPalette.setColor(QPalette::WindowText,
                           content.isCurrent ? text : palette().color(QPalette::PlaceholderText));
    m_server->setPalette(serverPalette);
    m_icon->setPixmap(IconCatalogue::icon(QStringLiteral("terminal"), text, 14).pixmap(14, 14));
    update();
}

SingleOrDoubleClick::Timing WorkspaceSessionLine::clickTiming() const {
    // Tests whether ticked is set and not its value, so an unticked line in select mode waits too.
    return m_content.ticked ? SingleOrDoubleClick::Timing::waiting
                            : SessionLineFrame::clickTiming();
}

bool WorkspaceSessionLine::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* const help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), toolTipText(), this);
        return true;
    }
    return SessionLineFrame::event(event);
}

void WorkspaceSessionLine::paintEvent(QPaintEvent* event) {
    // The painter ends with this block, before the base class paints on the same widget. A current
    // line that also has the focus is filled and gets no outline.
    if (m_content.isCurrent || hasFocus()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel of inset keeps the 1 pixel outline inside the line: at a width of 200 the
        // edges lie at 0.5 and 199.5, so the strokes cover 0 to 1 and 199 to 200.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_content.isCurrent) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(IconCatalogue::accent(palette()));
        } else {
            painter.setPen(QPen(IconCatalogue::accent(palette()), 1));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawRoundedRect(box, 5, 5);
    }
    SessionLineFrame::paintEvent(event);
}

std::unique_ptr<QMimeData> WorkspaceSessionLine::dragData() const {
    return SessionDragPayload::mimeData(m_content.target);
}

} // namespace pelicarte
