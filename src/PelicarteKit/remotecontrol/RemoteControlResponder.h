#pragma once

#include "PelicarteKit/shell/ShellFeatures.h"

#include "PelicarteCore/services/FileExchangeFolder.h"
#include "PelicarteCore/services/RemoteControlHeartbeat.h"
#include "PelicarteCore/services/RemoteControlRequest.h"
#include "PelicarteCore/services/RemoteControlResult.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace pelicarte {

class AppModel;
class DefaultsStore;

// The running application's end of the remote-control channel: polls the "remotecontrol"
// folder on the GUI thread, judges each request against the surface and input settings and the
// secret (read anew for every request), carries it out on the model and answers it. Whether it
// runs at all is decided once, at start, from the surface setting; while it runs, a heartbeat
// in the folder tells clients that the application is alive.
class RemoteControlResponder : public QObject, public ShellFeatures::Responder {
    Q_OBJECT

public:
    // None when the folder cannot be made.
    static std::unique_ptr<RemoteControlResponder> make(double pollInterval,
                                                        ShellFeatures::ModelProvider provider,
                                                        std::shared_ptr<DefaultsStore> defaults);
    RemoteControlResponder(FileExchangeFolder folder, double pollInterval,
                           ShellFeatures::ModelProvider provider,
                           std::shared_ptr<DefaultsStore> defaults);
    ~RemoteControlResponder() override;

    void start() override;
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    // One poll: every waiting request, in listing order.
    void drain();
    // The answer to an accepted request; its id is the caller's to set.
    RemoteControlResult execute(const RemoteControlRequest& request);
    static RemoteControlResult stateResult(const QString& id, const AppModel& model);

private:
    std::optional<QString> rejection(const RemoteControlRequest& request) const;

    const FileExchangeFolder m_folder;
    const ShellFeatures::ModelProvider m_provider;
    const std::shared_ptr<DefaultsStore> m_defaults;
    QTimer m_timer;
    std::unique_ptr<RemoteControlHeartbeat> m_heartbeat;
};

} // namespace pelicarte
