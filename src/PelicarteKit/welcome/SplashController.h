#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/welcome/SplashControllerReading.h"
#include "PelicarteKit/welcome/SplashMode.h"

#include <QEasingCurve>
#include <QObject>

#include <chrono>

namespace pelicarte {

class DefaultsStoreAsking;
class DefaultsStoreReading;

// The launch decision, once per process: reads and records the running version and publishes
// which splash shows and whether it shows. GUI thread only.
class SplashController : public QObject, public SplashControllerReading {
    Q_OBJECT

public:
    static constexpr const char* lastSeenVersionKey = "pelicarte.mac.lastSeenSplashVersion";
    // The host fades the splash in and out with these.
    static constexpr std::chrono::milliseconds presentFade{300};
    static constexpr QEasingCurve::Type presentEasing = QEasingCurve::OutQuad;
    static constexpr std::chrono::milliseconds dismissFade{250};
    static constexpr QEasingCurve::Type dismissEasing = QEasingCurve::InQuad;

    // The process's one controller, on the standard defaults; made on first use.
    static SplashController& shared();

    SplashController(const DefaultsStoreReading& defaults, DefaultsStoreAsking& defaultsAsking,
                     QObject* parent = nullptr);
    ~SplashController() override;

    const Published<SplashMode>& mode() const override { return m_mode; }
    const Published<bool>& isPresented() const override { return m_isPresented; }
    bool decided() const { return m_decided; }

    // The first call chooses the mode from the stored version, stores currentVersion (also when
    // empty or unchanged) and shows the splash; later calls do nothing.
    void presentIfNeeded(const QString& currentVersion);
    // Hides the splash; the decision and the stored version stay.
    void dismiss();

private:
    const DefaultsStoreReading& m_defaults;
    DefaultsStoreAsking& m_defaultsAsking;
    bool m_decided = false;
    Published<SplashMode> m_mode{this, SplashMode::brief};
    Published<bool> m_isPresented{this, false};
};

} // namespace pelicarte
