#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"
#include "PelicarteKit/model/SessionRef.h"

#include "PelicarteCore/model/SessionIdentity.h"
#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/SessionWindowOpenRequest.h"
#include "PelicarteCore/persistence/OpenSessionWindow.h"
#include "PelicarteCore/presentation/SessionWindowExpandSignal.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace pelicarte {

// Session windows and their coordination: the open and popped-out ones, requests between
// windows, the viewed session, reply boxes holding text and the focus game's last order.
struct SessionWindows : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QList<OpenSessionWindow>> openSessionWindows{model, {}};
    Published<QSet<SessionIdentity>> poppedOutSessions{model, {}};
    Published<std::optional<SessionNavigationTarget>> pendingSidebarSession{model, {}};
    Published<std::optional<SessionWindowOpenRequest>> sessionWindowOpenRequest{model, {}};
    Published<SessionWindowExpandSignal> sessionWindowExpandSignal{model, {}};
    Published<QList<SessionRef>> lastComputedFocusOrder{model, {}};
    Published<std::optional<QUuid>> currentlyViewingServerId{model, {}};
    Published<std::optional<QString>> currentlyViewingSessionName{model, {}};
    Published<std::optional<QString>> currentlyViewingSocketName{model, {}};
    Published<QSet<QString>> sessionsComposingReply{model, {}};
};

} // namespace pelicarte
