/*
 * Keeps one phase, Hidden, Ready or Relaunching, and derives from it the title, the button state
 * and the answers given to the updater. An update enters as Ready, a press or the updater moves it
 * to Relaunching, and a postponed relaunch returns it to Ready with a retry check. Each write of
 * the phase emits phaseChanged through the observer set in the constructor. A generation made for
 * each Ready update ties presses and announcements to it.
 */
#include "PelicarteKit/update/UpdateReadyModel.h"
#include "PelicarteKit/update/UpdateRetryAllowing.h"

#include <QChar>
#include <QPointer>

namespace pelicarte {

UpdateReadyModel::UpdateReadyModel(QObject* parent) : QObject(parent) {
    m_phase.observe([this](const Phase&) { Q_EMIT phaseChanged(); });
}

UpdateReadyModel::~UpdateReadyModel() = default;

UpdateReadyModel& UpdateReadyModel::shared() {
    // Created on first use and never deleted, so it stays valid while other static objects are
    // destroyed.
    static UpdateReadyModel* const model = new UpdateReadyModel();
    return *model;
}

// The pointer leads into the stored phase and is void after the next write of it.
const UpdateReadyModel::WaitingAutomaticUpdate* UpdateReadyModel::currentUpdate() const {
    if (const auto* ready = std::get_if<Ready>(&m_phase.get()))
        return &ready->update;
    if (const auto* relaunching = std::get_if<Relaunching>(&m_phase.get()))
        return &relaunching->update;
    return nullptr;
}

UpdateReadyModel::State UpdateReadyModel::state() const {
    if (const auto* ready = std::get_if<Ready>(&m_phase.get()))
        return State::ready(ready->update.build, ready->update.displayVersion);
    if (std::holds_alternative<Relaunching>(m_phase.get()))
        return State::relaunching();
    return State::hidden();
}

bool UpdateReadyModel::isActionEnabled() const {
    const auto* ready = std::get_if<Ready>(&m_phase.get());
    return ready && ready->isActionEnabled;
}

// Only postponeRelaunch attaches a retry check. While relaunching the answer is false, even if the
// update still carries one.
bool UpdateReadyModel::isRetryPending() const {
    const auto* ready = std::get_if<Ready>(&m_phase.get());
    return ready && bool(ready->update.retryAllowed);
}

bool UpdateReadyModel::isRelaunching() const {
    return std::holds_alternative<Relaunching>(m_phase.get());
}

std::optional<QString> UpdateReadyModel::readyBuild() const {
    const State current = state();
    if (current.kind != State::Kind::ready)
        return std::nullopt;
    return current.build;
}

std::optional<QString> UpdateReadyModel::bannerTitle() const {
    const State current = state();
    switch (current.kind) {
    case State::Kind::hidden:
        return std::nullopt;
    case State::Kind::relaunching:
        return QStringLiteral("Relaunching to install\u2026");
    case State::Kind::ready:
        // Both places are filled in one pass, so a "%2" inside the display version is left as it
        // is.
        if (current.displayVersion)
            return QStringLiteral("Update to %1 (build %2) ready")
                .arg(*current.displayVersion, current.build);
        return QStringLiteral("Update to build %1 ready").arg(current.build);
    }
    return std::nullopt;
}

QString UpdateReadyModel::actionTitle() {
    return QStringLiteral("Relaunch to Install");
}

std::optional<QString> UpdateReadyModel::actionAccessibilityLabel() const {
    const std::optional<QString> title = bannerTitle();
    if (!title)
        return std::nullopt;
    return actionTitle() + QStringLiteral(". ") + *title;
}

bool UpdateReadyModel::updateReady(const QString& build,
                                   const std::optional<QString>& displayVersion, Action install) {
    // A relaunch under way is not replaced by a newer update; a Ready one is, together with its
    // retry check.
    if (isRelaunching())
        return false;
    const std::optional<QString> normalizedBuild = normalizedMetadata(build, maximumBuildLength);
    if (!normalizedBuild)
        return false;
    // An unusable build refuses the whole update, but an unusable display version is only dropped,
    // and the title then names the build alone.
    const std::optional<QString> normalizedDisplay =
        displayVersion ? normalizedMetadata(*displayVersion, maximumDisplayVersionLength)
                       : std::nullopt;
    m_phase.set(Ready{
        {QUuid::createUuid(), *normalizedBuild, normalizedDisplay, std::move(install), {}}, true});
    return true;
}

std::optional<UpdateReadyModel::CapturedAction> UpdateReadyModel::captureVisibleAction() {
    const auto* ready = std::get_if<Ready>(&m_phase.get());
    if (!ready || !ready->isActionEnabled)
        return std::nullopt;
    // The action holds a guarded pointer and the generation, not the install itself, so it does
    // nothing once the model is gone or the update replaced.
    const QPointer<UpdateReadyModel> model(this);
    const QUuid generation = ready->update.generation;
    return CapturedAction{[model, generation] {
        if (model)
            model->invokeReadyAction(generation);
    }};
}

void UpdateReadyModel::relaunchToInstall() {
    if (const std::optional<CapturedAction> captured = captureVisibleAction())
        captured->action();
}

void UpdateReadyModel::invokeReadyAction(const QUuid& generation) {
    const auto* ready = std::get_if<Ready>(&m_phase.get());
    // Checked again at the moment of the press: an action captured for build 41 does nothing once
    // build 42 is ready, nor after the button was disabled.
    if (!ready || ready->update.generation != generation || !ready->isActionEnabled)
        return;
    // Copied, because writing the phase destroys the object that ready points to, while the
    // install is still needed afterwards.
    const WaitingAutomaticUpdate update = ready->update;
    // The decision is asked about again now. If it still stands, the update stays Ready with its
    // button disabled.
    if (update.retryAllowed && !update.retryAllowed->retryAllowed()) {
        m_phase.set(Ready{update, false});
        return;
    }
    // The phase changes first: the install may relaunch at once.
    m_phase.set(Relaunching{update, RelaunchOrigin::retainedAutomaticInstall});
    if (update.install)
        update.install();
}

// A relaunch begun by a press keeps its origin here, so postponeRelaunch can still take it back.
// One begun from Ready by the updater cannot be taken back, and Hidden stays as it is.
void UpdateReadyModel::beginRelaunch() {
    if (const auto* ready = std::get_if<Ready>(&m_phase.get())) {
        m_phase.set(Relaunching{ready->update, RelaunchOrigin::updaterLifecycle});
        return;
    }
    const auto* relaunching = std::get_if<Relaunching>(&m_phase.get());
    if (relaunching && relaunching->origin == RelaunchOrigin::updaterLifecycle)
        m_phase.set(Relaunching(*relaunching));
}

bool UpdateReadyModel::postponeRelaunch(bool whileUserDecisionPresented,
                                        std::shared_ptr<const UpdateRetryAllowing> retryAllowed,
                                        Action continuation) {
    if (!whileUserDecisionPresented)
        return false;
    const auto* relaunching = std::get_if<Relaunching>(&m_phase.get());
    if (!relaunching || relaunching->origin != RelaunchOrigin::retainedAutomaticInstall)
        return false;
    // The same build returns under a new generation: older captured presses lapse and its title
    // may be announced again. The continuation takes the place of the install that has already
    // run.
    WaitingAutomaticUpdate update{QUuid::createUuid(), relaunching->update.build,
                                  relaunching->update.displayVersion, std::move(continuation),
                                  std::move(retryAllowed)};
    const bool enabled = update.retryAllowed ? update.retryAllowed->retryAllowed() : true;
    m_phase.set(Ready{std::move(update), enabled});
    return true;
}

bool UpdateReadyModel::refreshRetryAvailability() {
    const auto* ready = std::get_if<Ready>(&m_phase.get());
    if (!ready || !ready->update.retryAllowed)
        return isActionEnabled();
    const WaitingAutomaticUpdate update = ready->update;
    const bool enabled = update.retryAllowed->retryAllowed();
    // Written even when nothing changed, so phaseChanged fires on every refresh. The generation
    // stays, so a captured press remains valid.
    m_phase.set(Ready{update, enabled});
    return enabled;
}

void UpdateReadyModel::updaterDidAbort() {
    // Drops the install and the retry check along with the phase.
    m_phase.set(Hidden{});
}

bool UpdateReadyModel::claimAccessibilityAnnouncement(const QString& title) {
    const WaitingAutomaticUpdate* update = currentUpdate();
    if (!update)
        return false;
    const std::optional<QString> current = bannerTitle();
    if (!current || *current != title)
        return false;
    // Generation and title count together: a second banner asking for the same title is refused,
    // but the relaunching title of the same update can be claimed once more.
    AccessibilityAnnouncementClaim claim{update->generation, title};
    if (claim == m_accessibilityAnnouncementClaim)
        return false;
    m_accessibilityAnnouncementClaim = std::move(claim);
    return true;
}

std::optional<QString> UpdateReadyModel::normalizedMetadata(const QString& value,
                                                            int maximumLength) {
    // Looked at before trimming, so " 42 " gives "42", but "42" followed by a line break is
    // refused. Counting scalars makes a surrogate pair one character, not two.
    for (const char32_t scalar : value.toUcs4()) {
        const QChar::Category category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return std::nullopt;
    }
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed.toUcs4().size() > maximumLength)
        return std::nullopt;
    return trimmed;
}

} // namespace pelicarte
