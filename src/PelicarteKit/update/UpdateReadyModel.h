#pragma once

#include "PelicarteKit/events/Published.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace pelicarte {

class UpdateRetryAllowing;

// The one update-ready state machine behind every banner, the menu item and the session windows'
// title-bar control. It turns the updater's reports into what the windows show, keeps a press
// from acting on an update other than the one shown, takes back a relaunch while the user is
// deciding something, and lets each new title be announced once. GUI thread only.
class UpdateReadyModel : public QObject {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    struct WaitingAutomaticUpdate {
        QUuid generation;
        QString build;
        std::optional<QString> displayVersion;
        Action install;
        std::shared_ptr<const UpdateRetryAllowing> retryAllowed; // empty for a fresh update
    };
    enum class RelaunchOrigin { retainedAutomaticInstall, updaterLifecycle };

    struct State {
        enum class Kind { ready, hidden, relaunching };
        Kind kind = Kind::hidden;
        QString build;                         // ready only
        std::optional<QString> displayVersion; // ready only

        bool operator==(const State&) const = default;
        static State ready(QString build, std::optional<QString> displayVersion) {
            return {Kind::ready, std::move(build), std::move(displayVersion)};
        }
        static State hidden() { return {}; }
        static State relaunching() { return {Kind::relaunching, {}, {}}; }
    };

    struct CapturedAction {
        Action action;
    };

    static constexpr int maximumBuildLength = 64;
    static constexpr int maximumDisplayVersionLength = 128;

    explicit UpdateReadyModel(QObject* parent = nullptr);
    ~UpdateReadyModel() override;

    static UpdateReadyModel& shared();

    State state() const;
    bool isActionEnabled() const;
    bool isRetryPending() const;
    bool isRelaunching() const;
    std::optional<QString> readyBuild() const;
    std::optional<QString> bannerTitle() const;
    static QString actionTitle();
    std::optional<QString> actionAccessibilityLabel() const;

    bool updateReady(const QString& build, const std::optional<QString>& displayVersion,
                     Action install);
    std::optional<CapturedAction> captureVisibleAction();
    void relaunchToInstall();
    void beginRelaunch();
    bool postponeRelaunch(bool whileUserDecisionPresented,
                          std::shared_ptr<const UpdateRetryAllowing> retryAllowed,
                          Action continuation);
    bool refreshRetryAvailability();
    void updaterDidAbort();
    bool claimAccessibilityAnnouncement(const QString& title);

    // Trimmed, or none when it holds a control or format character, is blank, or is longer than
    // maximumLength scalars.
    static std::optional<QString> normalizedMetadata(const QString& value, int maximumLength);

Q_SIGNALS:
    // After every write of the phase, with the new phase in place.
    void phaseChanged();

private:
    struct Ready {
        WaitingAutomaticUpdate update;
        bool isActionEnabled = false;
    };
    struct Relaunching {
        WaitingAutomaticUpdate update;
        RelaunchOrigin origin = RelaunchOrigin::updaterLifecycle;
    };
    struct Hidden {};
    using Phase = std::variant<Ready, Relaunching, Hidden>;

    struct AccessibilityAnnouncementClaim {
        QUuid generation;
        QString title;
        bool operator==(const AccessibilityAnnouncementClaim&) const = default;
    };

    void invokeReadyAction(const QUuid& generation);
    const WaitingAutomaticUpdate* currentUpdate() const;

    Published<Phase> m_phase{Phase(Hidden{})};
    std::optional<AccessibilityAnnouncementClaim> m_accessibilityAnnouncementClaim;
};

} // namespace pelicarte
