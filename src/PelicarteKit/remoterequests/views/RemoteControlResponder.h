#pragma once

#include "PelicarteKit/shell/ShellFeatures.h"

#include "PelicarteCore/services/FileExchangeFolder.h"
#include "PelicarteCore/services/RemoteControlHeartbeat.h"
#include "PelicarteCore/services/RemoteControlRequest.h"
#include "PelicarteCore/services/RemoteControlResult.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace pelicarte {

class DefaultsStoreAsking;
class ReadingViewRecordsReading;
class RemoteControlRequests;
class SessionViewingAsking;
class SessionViewingReading;

// The running application's end of the remote-control channel: polls the "remotecontrol"
// folder on the GUI thread, judges each request against the surface and input settings and the
// secret (read anew for every request), carries it out on the model and answers it. Whether it
// runs at all is decided once, at start, from the surface setting; while it runs, a heartbeat
// in the folder tells clients that the application is alive.
class RemoteControlResponder : public QObject, public ShellFeatures::Responder {
    Q_OBJECT

public:
    // What a request reads and changes of the model.
    struct Services {
        RemoteControlRequests& requests;
        const ReadingViewRecordsReading& readingViewRecords;
        // The terminal with the keyboard, which typed text goes to.
        const SessionViewingReading& viewing;
        SessionViewingAsking& viewingAsking;
    };
    // Where the services come from: none while no model is attached.
    class ServicesSource {
    public:
        virtual std::optional<Services> services() const = 0;

    protected:
        ~ServicesSource() = default;
    };

    // None when the folder cannot be made.
    static std::unique_ptr<RemoteControlResponder>
    make(double pollInterval, std::shared_ptr<const ServicesSource> source,
         DefaultsStoreAsking& defaults);
    RemoteControlResponder(FileExchangeFolder folder, double pollInterval,
                           std::shared_ptr<const ServicesSource> source,
                           DefaultsStoreAsking& defaults);
    ~RemoteControlResponder() override;

    void start() override;
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    // One poll: every waiting request, in listing order.
    void drain();
    // The answer to an accepted request; its id is the caller's to set.
    RemoteControlResult execute(const RemoteControlRequest& request);
    static RemoteControlResult stateResult(const QString& id, const Services& services);

private:
    std::optional<QString> rejection(const RemoteControlRequest& request) const;

    const FileExchangeFolder m_folder;
    const std::shared_ptr<const ServicesSource> m_source;
    DefaultsStoreAsking& m_defaults;
    QTimer m_timer;
    std::unique_ptr<RemoteControlHeartbeat> m_heartbeat;
};

} // namespace pelicarte
