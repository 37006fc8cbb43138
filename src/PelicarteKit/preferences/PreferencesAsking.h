#pragma once

#include "PelicarteKit/preferences/PreferencesReading.h"

#include "PelicarteCore/model/TerminalLauncher.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What other features change of the preferences: a restore's or a view's switches and
// launchers, the dictation timeout, the focus game's run of handled items and the welcome tour.
class PreferencesAsking {
public:
    // Each write publishes, an equal one too.
    virtual void setSwitch(PreferencesReading::Switch which, bool on) = 0;
    // The whole list, as the user or a restore leaves it; the default id stays as it is.
    virtual void replaceTerminalLaunchers(QList<TerminalLauncher> launchers) = 0;
    virtual void chooseDefaultLauncher(std::optional<QUuid> id) = 0;
    virtual void setDictationSilenceTimeoutMinutes(qint64 minutes) = 0;
    // The focus game's run of handled items: one more, or back to none.
    virtual void extendFocusStreak() = 0;
    virtual void resetFocusStreak() = 0;
    virtual void markWelcomeTourSeen() = 0;

protected:
    ~PreferencesAsking() = default;
};

} // namespace pelicarte
