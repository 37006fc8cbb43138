#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/model/TokenAccount.h"
#include "PelicarteCore/tmux/ExternalTerminalLaunch.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

class StatusSamplingReading;

// What the ended conversation's banner asks of the pane it shows in: the session and its sampled
// state, the pane's hiding of the banner, the conversation a resume would pick up with the
// server's accounts to choose from, and the ways back it runs (a resume in place, a reconnect in a
// new terminal) with whether one runs or why it last failed.
class RecoveryPane {
public:
    virtual SessionStateKey stateKey() const = 0;
    virtual const StatusSamplingReading& sampling() const = 0;
    virtual const Published<bool>& connectionEnded() const = 0;
    virtual const Published<bool>& reconnectBannerDismissed() const = 0;
    virtual void dismissReconnectBanner() = 0;
    virtual std::optional<ProviderSessionRef> knownProviderSessionRefForResume() const = 0;
    virtual QList<TokenAccount> resumableAccounts() const = 0;
    virtual void refreshAccountList() = 0;
    // Each starts the way back in a task of its own.
    virtual void startResumeInPlace(ExternalTerminalLaunch::ResumeAccountChoice account) = 0;
    virtual void startReconnect() = 0;
    virtual const Published<bool>& reconnectInFlight() const = 0;
    virtual const Published<std::optional<QString>>& reconnectError() const = 0;

    // How every account menu of a pane names an account: its e-mail, " [capacity]" and
    // " — pinned user" when present.
    static QString resumeAccountMenuLabel(const TokenAccount& account);

protected:
    ~RecoveryPane() = default;
};

} // namespace pelicarte
