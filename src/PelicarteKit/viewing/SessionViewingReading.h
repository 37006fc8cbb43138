#pragma once

#include "PelicarteCore/model/SessionStateKey.h"

#include "PelicarteCore/presentation/SessionViewMode.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What other features read of what the user looks at: the pane with the keyboard, whether a
// session shows the reading view, and the view modes remembered per session.
class SessionViewingReading : public QObject {
    Q_OBJECT

public:
    // The session of the pane with the keyboard, none without one.
    virtual std::optional<SessionStateKey> activeTerminal() const = 0;
    virtual bool isHidingToolActivity(const QUuid& serverId, const QString& sessionName,
                                      const std::optional<QString>& socketName) const = 0;
    // Remembered view modes, written whole to the standard defaults unless storage is ephemeral.
    virtual const QHash<QString, SessionViewMode>& persistedSessionViewModes() const = 0;

Q_SIGNALS:
    // The session's reading view switch has just turned on, or off.
    void readingViewShown(const SessionStateKey& key);
    void readingViewLeft(const SessionStateKey& key);

protected:
    SessionViewingReading() = default;
};

} // namespace pelicarte
