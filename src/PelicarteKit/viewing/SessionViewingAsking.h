#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace pelicarte {

// What other features ask of the viewing: the session on screen, the pane with the keyboard and
// typing into it, reply boxes holding text, clean repaints, and switching a session between the
// reading view and the terminal.
class SessionViewingAsking {
public:
    // Marks the session as the one on screen and brings forward the first workspace filing it;
    // an unfiled session is filed into the active workspace, if any.
    virtual void markCurrentlyViewing(const QUuid& serverId, const QString& sessionName,
                                      const std::optional<QString>& socketName) = 0;
    virtual void clearCurrentlyViewing() = 0;
    // The session's next terminal start forces a clean repaint; the socket is taken as given.
    virtual void requestCleanRepaint(const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName) = 0;
    // Whether a clean repaint was pending; it is used up.
    virtual bool consumeCleanRepaintIntent(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName) = 0;

    // The pane with the keyboard; the last one registered wins, and a pane clears only its own
    // registration (socket compared exactly).
    virtual void registerActiveTerminal(const QUuid& serverId, const QString& sessionName,
                                        const std::optional<QString>& socketName,
                                        std::function<void(const QByteArray&)> send) = 0;
    virtual void clearActiveTerminal(const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName) = 0;
    // Types bytes into the active terminal as if the user typed them; false without one.
    virtual bool typeIntoActiveTerminal(const QByteArray& bytes) = 0;
    // Puts the session first among the recently used (25 kept), used now; typing into the first
    // one again announces nothing, and the list is written once the keys pause.
    virtual void noteUserTyped(const QUuid& serverId, const QString& sessionName,
                               const std::optional<QString>& socketName) = 0;
    // A pane's reply box holds text, or no longer does.
    virtual void noteReplyComposing(const QString& paneIdentity, bool hasText) = 0;

    // Switches the session between the reading view and the terminal.
    virtual void toggleHideToolActivity(const QUuid& serverId, const QString& sessionName,
                                        const std::optional<QString>& socketName) = 0;

protected:
    ~SessionViewingAsking() = default;
};

} // namespace pelicarte
