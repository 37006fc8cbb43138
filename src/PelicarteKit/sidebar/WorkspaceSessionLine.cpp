/*
 * Draws one session as a row of labels over a painted background and turns mouse, keyboard and
 * context menu events into signals. setContent() is the one way in for data and skips work when
 * nothing changed. A left press either grows into a drag or ends in a release that goes to the
 * click helper, which emits the single or double click; keys emit at once.
 */
#include "PelicarteKit/sidebar/WorkspaceSessionLine.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/navigation/SessionDragPayload.h"
#include "PelicarteKit/sessions/InlineTagPills.h"
#include "PelicarteKit/sidebar/SingleOrDoubleClick.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace pelicarte {

namespace {

constexpr int maxVisibleTags = 3;

QFont calloutFont(QFont font, bool bold) {
    // A 10 point font becomes 9.5.
    font.setPointSizeF(font.pointSizeF() * 0.95);
    font.setBold(bold);
    return font;
}

} // namespace

// The helper runs the first callback for a single click, so the modifiers are queried at that
// moment and not taken from the release event.
WorkspaceSessionLine::WorkspaceSessionLine(const Content& content, QWidget* parent)
    : QFrame(parent), m_check(new QLabel(this)), m_icon(new QLabel(this)),
      m_title(new QLabel(this)), m_pills(new InlineTagPills({}, maxVisibleTags, this)),
      m_dot(new StatusDot({}, this)),
      m_clicks(new SingleOrDoubleClick(
          [this] { Q_EMIT clicked(QApplication::queryKeyboardModifiers()); },
          [this] { Q_EMIT doubleClicked(); }, this)) {
    setObjectName(QStringLiteral("workspaceSessionLine"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    m_title->setObjectName(QStringLiteral("workspaceSessionTitle"));
    // A session name that looks like markup is shown literally.
    m_title->setTextFormat(Qt::PlainText);
    m_icon->setFixedSize(14, 14);
    m_check->setObjectName(QStringLiteral("workspaceSessionCheck"));
    m_check->setFixedSize(12, 12);
    // Hidden until content with a tick state arrives, so it takes no room in the row outside
    // select mode.
    m_check->hide();
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(6);
    row->addWidget(m_check);
    row->addWidget(m_icon);
    row->addWidget(m_title);
    row->addWidget(m_pills);
    // Takes up the spare width, which keeps the dot at the right edge.
    row->addStretch(1);
    row->addWidget(m_dot);
    setContent(content);
}

void WorkspaceSessionLine::setContent(const Content& content) {
    // True before any content was set, and again while the label is empty; such content is applied
    // even when it equals the old one.
    const bool first = m_title->text().isEmpty() && m_content.label.isEmpty();
    if (!first && content == m_content)
        return;
    // Compared before m_content is overwritten. Font, text colour and icon depend only on
    // isCurrent, so they are redone only when it changes.
    const bool currentChanged = first || content.isCurrent != m_content.isCurrent;
    m_content = content;
    m_title->setText(content.label);
    m_pills->setTags(content.tags);
    m_dot->setInputs(content.dot);
    setAccessibleName(content.label);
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
    if (!currentChanged)
        return;
    // White, as the current line is painted on the accent colour.
    const QColor text =
        content.isCurrent ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    m_title->setFont(calloutFont(font(), content.isCurrent));
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, text);
    m_title->setPalette(titlePalette);
    m_icon->setPixmap(IconCatalogue::icon(QStringLiteral("terminal"), text, 14).pixmap(14, 14));
    update();
}

bool WorkspaceSessionLine::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* const help = static_cast<QHelpEvent*>(event);
        // Returning true keeps QFrame from handling the event with the widget's own tooltip, which
        // is not used here.
        QToolTip::showText(help->globalPos(), toolTipText(), this);
        return true;
    }
    return QFrame::event(event);
}

void WorkspaceSessionLine::paintEvent(QPaintEvent* event) {
    if (m_content.isCurrent || hasFocus()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The current line gets the fill alone; the focus outline is drawn only on a line that is
        // not current, since both use the accent colour.
        if (m_content.isCurrent) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(IconCatalogue::accent(palette()));
        } else {
            painter.setPen(QPen(IconCatalogue::accent(palette()), 1));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawRoundedRect(box, 5, 5);
    }
    QFrame::paintEvent(event);
}

void WorkspaceSessionLine::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressedAt = event->position().toPoint();
        m_dragged = false;
    }
    QFrame::mousePressEvent(event);
}

void WorkspaceSessionLine::mouseMoveEvent(QMouseEvent* event) {
    // The distance is measured from the press, so a small tremble of the hand still counts as a
    // click.
    if (m_pressedAt && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *m_pressedAt).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Both are set before startDrag(), which does not return until the drag is over. Without
        // the start point no second drag can begin, and m_dragged keeps a release that still
        // arrives from counting as a click; the next left press clears it.
        m_pressedAt.reset();
        m_dragged = true;
        startDrag();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void WorkspaceSessionLine::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the line cancels the click.
    if (event->button() == Qt::LeftButton && !m_dragged &&
        rect().contains(event->position().toPoint()))
        m_clicks->released();
    m_pressedAt.reset();
    QFrame::mouseReleaseEvent(event);
}

void WorkspaceSessionLine::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this in place of the second press. The base is not called, as its default handles
    // the event as a press, which would set m_pressedAt; so a double click cannot turn into a
    // drag. The release after it still reaches mouseReleaseEvent().
    if (event->button() == Qt::LeftButton)
        m_clicks->doubleClicked();
}

void WorkspaceSessionLine::startDrag() {
    auto* const drag = new QDrag(this);
    // QDrag takes ownership of the data, hence the release().
    drag->setMimeData(SessionDragPayload::mimeData(m_content.target).release());
    // The dragged picture is the line as it looks now.
    drag->setPixmap(grab());
    drag->exec(Qt::MoveAction);
}

void WorkspaceSessionLine::keyPressEvent(QKeyEvent* event) {
    // Shift+F10 must come without further modifiers; the Menu key is accepted with any.
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        // There is no pointer position for a key, so the menu opens inside the line: at 80, 12 for
        // a line of 240 by 24.
        Q_EMIT menuRequested(mapToGlobal(QPoint(width() / 3, height() / 2)));
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Does not pass through the click helper, so there is no wait for a possible second click.
        Q_EMIT clicked(event->modifiers());
        return;
    case Qt::Key_Up:
        // Up and Down move along the tab order, which need not stay among session lines.
        focusNextPrevChild(false);
        return;
    case Qt::Key_Down:
        focusNextPrevChild(true);
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void WorkspaceSessionLine::contextMenuEvent(QContextMenuEvent* event) {
    // A request that did not come from the mouse opens at the same point as in keyPressEvent().
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : mapToGlobal(QPoint(width() / 3, height() / 2));
    Q_EMIT menuRequested(at);
}

} // namespace pelicarte
