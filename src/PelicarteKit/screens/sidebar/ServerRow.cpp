/*
 * Shows one server with its connection state and signals when the user opens it. The constructor
 * builds the labels and an empty glyph slot, then calls update, which also takes in later changes.
 * update sets the texts each time but renews the icon and the glyph only when the default mark or
 * the status differs from what the row holds. The static functions supply the texts and symbol
 * names and depend on their arguments alone.
 */
#include "PelicarteKit/screens/sidebar/ServerRow.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sessions/ElidingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

constexpr int serverRowIconSide = 30;

// The pixmap is sized in device pixels but painted in logical units: at scale 2 it holds 60 by 60
// pixels while the drawing still spans 30 by 30. The 16-unit symbol box starts at 15 - 8 = 7,
// which centres it in the circle.
QPixmap serverRowIconPixmap(const QPalette& palette, bool isDefault, qreal scale) {
    const int side = serverRowIconSide;
    QPixmap pixmap(QSize(side, side) * scale);
    pixmap.setDevicePixelRatio(scale);
    // A new pixmap has undefined content, so without this the corners outside the circle could
    // show rubbish.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = IconCatalogue::accent(palette);
    fill.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, side, side));
    const QRectF box(side / 2.0 - 8, side / 2.0 - 8, 16, 16);
    if (isDefault)
        IconCatalogue::paint(painter, box, QStringLiteral("star.fill"), QColor(0xF5, 0xC2, 0x11));
    else
        IconCatalogue::paint(painter, box, QStringLiteral("server.rack"),
                             IconCatalogue::accent(palette));
    return pixmap;
}

} // namespace

ServerRow::ServerRow(const Server& server, ServerRowStatus status, QWidget* parent)
    : SidebarRowFrame(parent), m_icon(new QLabel(this)), m_name(new QLabel(this)),
      m_address(new ElidingLabel(Qt::ElideMiddle, this)), m_glyphSlot(new QWidget(this)) {
    setObjectName(QStringLiteral("serverRow"));
    setCursor(Qt::PointingHandCursor);
    m_icon->setFixedSize(serverRowIconSide, serverRowIconSide);
    m_icon->setObjectName(QStringLiteral("serverRowIcon"));
    m_name->setObjectName(QStringLiteral("serverRowName"));
    m_address->setObjectName(QStringLiteral("serverRowAddress"));
    QFont caption = m_address->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_address->setFont(caption);
    m_address->setForegroundRole(QPalette::PlaceholderText);

    auto* const text = new QVBoxLayout;
    text->setSpacing(1);
    text->setContentsMargins(0, 0, 0, 0);
    text->addWidget(m_name);
    text->addWidget(m_address);

    // Given the slot as parent, the layout installs itself there, and update reaches it through
    // layout().
    new QHBoxLayout(m_glyphSlot);
    m_glyphSlot->layout()->setContentsMargins(0, 0, 0, 0);

    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
    row->addSpacing(4);
    row->addWidget(m_glyphSlot, 0, Qt::AlignVCenter);
    // Has to come last, since it fills the labels and the slot's layout made above.
    update(server, status);
}

void ServerRow::update(const Server& server, ServerRowStatus status) {
    // Both comparisons need the old values, so they come before m_server and m_status are
    // overwritten. On the first call the missing pixmap and the empty slot force both parts to be
    // built, even if the given status equals the initial none.
    const bool iconChanged = m_icon->pixmap().isNull() || server.isDefault != m_server.isDefault;
    const bool glyphChanged = status != m_status || m_glyphSlot->layout()->count() == 0;
    m_server = server;
    m_status = status;
    if (iconChanged)
        m_icon->setPixmap(serverRowIconPixmap(palette(), server.isDefault, devicePixelRatioF()));
    m_icon->setToolTip(iconHelp(server.isDefault));
    m_name->setText(server.displayName);
    m_address->setFullText(addressLine(server));
    setAccessibleName(server.displayName);
    setAccessibleDescription(addressLine(server));
    if (!glyphChanged)
        return;

    // Deleting a layout item leaves its widget alive, so the old glyph is deleted separately.
    while (QLayoutItem* item = m_glyphSlot->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* glyph = nullptr;
    switch (status) {
    case ServerRowStatus::none:
        // The empty widget keeps the slot's count at one, so a repeated none isn't taken for a
        // first call and rebuilt.
        glyph = new QWidget(m_glyphSlot);
        glyph->setFixedSize(0, 0);
        break;
    case ServerRowStatus::connecting: {
        auto* const spinner = new QProgressBar(m_glyphSlot);
        // An equal minimum and maximum of 0 turn the bar into a busy indicator without a
        // percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(22, 8);
        spinner->setAccessibleName(tr("Connecting"));
        glyph = spinner;
        break;
    }
    case ServerRowStatus::failed:
    case ServerRowStatus::stale: {
        auto* const label = new QLabel(m_glyphSlot);
        const QColor color =
            status == ServerRowStatus::failed ? QColor(Qt::red) : QColor(0xFF, 0x95, 0x00);
        label->setPixmap(IconCatalogue::icon(statusSymbol(status), color, 12).pixmap(12, 12));
        label->setToolTip(statusHelp(status));
        label->setAccessibleName(statusHelp(status));
        glyph = label;
        break;
    }
    }
    glyph->setObjectName(QStringLiteral("serverRowStatusGlyph"));
    // Makes the symbol's name readable from the widget, which a pixmap or a spinner doesn't
    // reveal.
    glyph->setProperty("symbol", statusSymbol(status));
    m_glyphSlot->layout()->addWidget(glyph);
}

// User "ana" on host "box" gives "ana@box" with port 22 and "ana@box:2222" with port 2222.
QString ServerRow::addressLine(const Server& server) {
    QString line = server.username + QLatin1Char('@') + server.hostname;
    if (server.port != 22)
        line += QLatin1Char(':') + QString::number(server.port);
    return line;
}

QString ServerRow::statusSymbol(ServerRowStatus status) {
    switch (status) {
    case ServerRowStatus::none:
        return {};
    case ServerRowStatus::connecting:
        return QStringLiteral("progress");
    case ServerRowStatus::failed:
        return QStringLiteral("exclamationmark.triangle.fill");
    case ServerRowStatus::stale:
        return QStringLiteral("wifi.exclamationmark");
    }
    // The switch has no default, so a compiler can warn when a new status isn't handled; this
    // return covers values outside the listed cases.
    return {};
}

// Only the two warning states have a help text; the others give an empty string.
QString ServerRow::statusHelp(ServerRowStatus status) {
    switch (status) {
    case ServerRowStatus::failed:
        return tr("Couldn't connect to this server. Open it to see why.");
    case ServerRowStatus::stale:
        return tr("Connection to this server has gone quiet — what you see may be a snapshot "
                  "until it reconnects.");
    case ServerRowStatus::none:
    case ServerRowStatus::connecting:
        break;
    }
    return {};
}

QString ServerRow::iconHelp(bool isDefault) {
    return isDefault ? tr("Your default server — new sessions start here unless you pick another.")
                     : tr("A server you've connected Pelicarte to.");
}

void ServerRow::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that was pressed even if the pointer has left it, so the
    // position check lets the user drag off the row to cancel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT activated();
    QFrame::mouseReleaseEvent(event);
}

} // namespace pelicarte
