#pragma once

#include <QObject>

#include <memory>

namespace pelicarte {

// The platform events after which live connections should be checked again. The application's
// sources follow the desktop; tests emit the signals themselves.
class RecoveryTriggerSources : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The application becoming active, network reachability (nothing without a reachability
    // backend; the present state is reported once, soon after start) and logind's wake on the
    // system bus.
    static std::shared_ptr<RecoveryTriggerSources> system();

Q_SIGNALS:
    void applicationActivated();
    void machineWoke();
    // Whether the network is usable now.
    void networkPathChanged(bool satisfied);
};

} // namespace pelicarte
