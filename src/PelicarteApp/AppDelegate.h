#pragma once

#include "PelicarteKit/shell/ShellFeatures.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace pelicarte {

class AppModel;

// The process-wide wiring: launch telemetry and the crash sweep, the tooltip delay, activation,
// the two local channel responders, the dictation hot key, notifications and the updater; at
// quit, the model records its open windows. It never owns the model and never delays a quit.
class AppDelegate : public QObject, public ShellFeatures::ModelProvider {
    Q_OBJECT

public:
    static constexpr double responderPollInterval = 0.6;

    explicit AppDelegate(const ShellFeatures& features, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Set by each main window's wiring; read at quit and by the remote-control responder.
    AppModel* appModel() const override;
    void setAppModel(AppModel* model);

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

private:
    const ShellFeatures& m_features;
    std::unique_ptr<ShellFeatures::Responder> m_responder;
    std::unique_ptr<ShellFeatures::Responder> m_remoteControlResponder;
    QPointer<AppModel> m_appModel;
};

} // namespace pelicarte
