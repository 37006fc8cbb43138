#include "PelicarteKit/servers/views/EmptyStateView.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/navigation/SidebarSelection.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/servers/views/GuideLinkButton.h"
#include "PelicarteKit/ui/WindowEventBus.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

EmptyStateView::EmptyStateView(AddServerView::Services services, WindowEventBus& windowEvents,
                               QWidget* parent, Environment environment)
    : QWidget(parent), m_services(std::move(services)), m_windowEvents(windowEvents),
      m_environment(std::move(environment)) {
    setObjectName(QStringLiteral("emptyState"));
    auto* const layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addStretch(1);

    auto* const symbol = new QLabel(this);
    symbol->setPixmap(IconCatalogue::icon(QStringLiteral("terminal"),
                                          palette().color(QPalette::PlaceholderText), 56)
                          .pixmap(56, 56));
    layout->addWidget(symbol, 0, Qt::AlignHCenter);

    auto* const title = new QLabel(tr("Add your first server to begin"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    title->setFont(titleFont);
    layout->addWidget(title, 0, Qt::AlignHCenter);

    auto* const body = new QLabel(
        tr("Pelicarte connects to a computer you can reach over SSH — your own computer, a work "
           "dev box, or a cloud machine — to show its running work sessions, letting you join "
           "existing sessions or start a new one directly from the app."),
        this);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignHCenter);
    body->setForegroundRole(QPalette::PlaceholderText);
    body->setContentsMargins(32, 0, 32, 0);
    layout->addWidget(body);

    auto* const add = new QPushButton(
        IconCatalogue::icon(QStringLiteral("plus.circle"), palette().color(QPalette::ButtonText)),
        tr("Add your first server"), this);
    add->setObjectName(QStringLiteral("addFirstServerButton"));
    add->setAccessibleName(tr("Add your first server"));
    add->setMinimumHeight(36);
    add->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 18px; }"));
    add->setDefault(true);
    connect(add, &QPushButton::clicked, this, &EmptyStateView::showAddServer);
    layout->addSpacing(4);
    layout->addWidget(add, 0, Qt::AlignHCenter);

    layout->addWidget(new GuideLinkButton(this, m_environment.openUrl), 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void EmptyStateView::showAddServer() {
    if (m_sheet) {
        m_sheet->raise();
        return;
    }
    m_sheet = new AddServerView(
        m_services, std::nullopt,
        // The first saved server replaces this card, so the request goes straight to the bus.
        [bus = QPointer<WindowEventBus>(&m_windowEvents)](const QUuid& id) {
            if (bus)
                postOpenNewlyAddedServer(*bus, id);
        },
        window(), m_environment.sheet);
    m_sheet->open();
}

void EmptyStateView::openNewlyAddedServer(const QUuid& serverId) {
    postOpenNewlyAddedServer(m_windowEvents, serverId);
}

void EmptyStateView::postOpenNewlyAddedServer(WindowEventBus& bus, const QUuid& serverId) {
    Q_EMIT bus.openSidebar(WindowRequestInfo::selection(SidebarSelection::server(serverId)));
}

} // namespace pelicarte
