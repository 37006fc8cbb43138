#pragma once

#include "PelicarteKit/servers/views/AddServerView.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

namespace pelicarte {

class HelpLinkOpening;
class WindowEventBus;

struct EmptyStateEnvironment {
    std::shared_ptr<HelpLinkOpening> openUrl; // absent: the default browser
    AddServerEnvironment sheet;
};

// The card the main window's detail area shows while no server is saved: what the application
// connects to, a button that opens the add-server sheet, and the getting-started guide.
class EmptyStateView : public QWidget {
    Q_OBJECT

public:
    using Environment = EmptyStateEnvironment;

    EmptyStateView(AddServerView::Services services, WindowEventBus& windowEvents, QWidget* parent,
                   Environment environment = {});

    // Asks this window's detail column to show the server just added.
    void openNewlyAddedServer(const QUuid& serverId);
    bool showingAddServer() const { return !m_sheet.isNull(); }
    AddServerView* addServerSheet() const { return m_sheet; }
    void showAddServer();

private:
    static void postOpenNewlyAddedServer(WindowEventBus& bus, const QUuid& serverId);

    const AddServerView::Services m_services;
    WindowEventBus& m_windowEvents;
    const Environment m_environment;
    QPointer<AddServerView> m_sheet;
};

} // namespace pelicarte
