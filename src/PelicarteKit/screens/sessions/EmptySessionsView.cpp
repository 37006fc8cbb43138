/*
 * Lays out an icon, a title, a subhead and a start button in one centred column. The wording
 * depends on how many sessions the other workspaces hold, a number fixed at construction. A click
 * runs the caller's onStart, and the caller reports progress back through setStarting, which alone
 * changes the button afterwards.
 */
#include "PelicarteKit/screens/sessions/EmptySessionsView.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sessions/WrappedLines.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

EmptySessionsView::EmptySessionsView(const QString& serverName, const QString& workspaceName,
                                     int otherWorkspaceCount, std::function<void()> onStart,
                                     QWidget* parent)
    : QWidget(parent), m_otherWorkspaceCount(otherWorkspaceCount),
      m_title(new QLabel(title(workspaceName, otherWorkspaceCount), this)),
      m_subhead(new QLabel(subhead(serverName, otherWorkspaceCount), this)),
      m_button(new QPushButton(this)) {
    setObjectName(QStringLiteral("emptySessions"));
    // No alignment on the stack itself: an aligned layout is laid out at its size hint, narrower
    // than the list, and the wrapped subhead then needs more lines than it is given.
    auto* const stack = new QVBoxLayout(this);
    stack->setSpacing(12);
    stack->addWidget(makeIcon(), 0, Qt::AlignHCenter);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    // Workspace and server names end up in these texts, so plain text keeps any markup in them
    // from being interpreted.
    for (QLabel* const text : {m_title, m_subhead}) {
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignCenter);
        WrappedLines::keepWhole(*text);
    }
    stack->addWidget(m_title);
    QPalette colours = m_subhead->palette();
    colours.setColor(QPalette::WindowText, colours.color(QPalette::PlaceholderText).darker(130));
    m_subhead->setPalette(colours);
    stack->addWidget(m_subhead);
    m_button->setMinimumWidth(200);
    m_button->setDefault(true);
    // The flag is checked as well as the button being disabled, so a click that still arrives
    // during a start does not run onStart twice.
    connect(m_button, &QPushButton::clicked, this, [this, onStart] {
        if (!m_isStarting)
            onStart();
    });
    stack->addWidget(m_button, 0, Qt::AlignHCenter);
    // Gives the button its first text, icon and accessible name, which the constructor sets
    // nowhere else.
    setStarting(false);
}

// Draws the accent colour twice, as a faint disc and as the solid symbol on it. The colour is read
// once, so a later palette change does not recolour the icon.
QLabel* EmptySessionsView::makeIcon() {
    constexpr int side = 56;
    const QColor accent = IconCatalogue::accent(palette());
    const qreal ratio = devicePixelRatioF();
    // The pixmap is allocated in device pixels but painted in logical ones: at a ratio of 2 it is
    // 112 pixels wide while the drawing below still uses 56.
    QPixmap circle(QSize(side, side) * ratio);
    circle.setDevicePixelRatio(ratio);
    circle.fill(Qt::transparent);
    {
        QPainter painter(&circle);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = accent;
        fill.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(0, 0, side, side));
        // A 28-point symbol in a 56-point circle leaves 14 on every side.
        IconCatalogue::paint(painter, QRectF(14, 14, 28, 28), QStringLiteral("terminal.fill"),
                             accent);
    }
    auto* const icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("emptySessionsIcon"));
    icon->setPixmap(circle);
    // The circle is drawn whole or not at all: a short list scrolls instead.
    icon->setFixedSize(side, side);
    return icon;
}

// A click does not enter the starting state by itself, so the caller passes true when a start
// begins and false to make the button usable again. The count is kept as a member because the idle
// text depends on it.
void EmptySessionsView::setStarting(bool isStarting) {
    m_isStarting = isStarting;
    m_button->setText(buttonText(m_otherWorkspaceCount, isStarting));
    m_button->setIcon(isStarting ? QIcon()
                                 : IconCatalogue::icon(QStringLiteral("plus.circle.fill"),
                                                       palette().color(QPalette::ButtonText), 16));
    m_button->setEnabled(!isStarting);
    m_button->setAccessibleName(m_button->text());
}

QString EmptySessionsView::title(const QString& workspaceName, int otherWorkspaceCount) {
    if (otherWorkspaceCount >= 1)
        return tr("Nothing in ") + QLatin1Char('"') + workspaceName + QLatin1Char('"') +
               tr(" yet.");
    return tr("Ready when you are.");
}

// A count of 0 gives the general invitation, 1 gives "1 session lives in your other workspaces"
// and 3 gives "3 sessions live". The workspace is not named here, as the title does that when the
// count is at least 1.
QString EmptySessionsView::subhead(const QString& serverName, int otherWorkspaceCount) {
    if (otherWorkspaceCount <= 0)
        return tr("Start a work session on ") + serverName +
               tr(" and pick it back up later from any device — even after you close the app.");
    const QString sessions = otherWorkspaceCount == 1 ? tr("session lives") : tr("sessions live");
    return QString::number(otherWorkspaceCount) + QLatin1Char(' ') + sessions +
           tr(" in your other workspaces — use the picker above to switch — or start a new "
              "session here on ") +
           serverName + tr(".");
}

QString EmptySessionsView::buttonText(int otherWorkspaceCount, bool isStarting) {
    if (isStarting)
        return tr("Starting…");
    return otherWorkspaceCount > 0 ? tr("Start a session here") : tr("Start a new session");
}

} // namespace pelicarte
