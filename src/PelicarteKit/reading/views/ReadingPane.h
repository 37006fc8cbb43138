#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/reading/views/BriefDraftKeeping.h"
#include "PelicarteKit/reading/views/ReadingUploading.h"

#include "PelicarteCore/model/SessionStateKey.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace pelicarte {

struct ReadingOverlayServices;
class SessionViewingAsking;

// What a readable overlay asks of the pane it lies over: the session it shows, the services the
// overlay reads, the pane's kept draft, its uploads and the state of its connection.
class ReadingPane : public BriefDraftKeeping, public ReadingUploading {
public:
    virtual SessionStateKey stateKey() const = 0;
    // A title the pane was given for its session.
    virtual const std::optional<QString>& sessionTitle() const = 0;
    // The identity the pane was built for, and the one of the session it shows now (empty until
    // it knows it).
    virtual QString paneIdentity() const = 0;
    virtual const QString& paneSessionIdentity() const = 0;
    virtual const Published<bool>& connectionEnded() const = 0;
    virtual const Published<bool>& reconnectLoopActive() const = 0;
    virtual ReadingOverlayServices readingServices() const = 0;
    virtual SessionViewingAsking& viewing() const = 0;

protected:
    ~ReadingPane() = default;
};

} // namespace pelicarte
