/*
 * Builds the errors a delivery throws, each pairing a kind with the sentence shown to the person.
 * The named factories pick the kind, the constructor renders the sentence once through
 * description() and keeps it as a std::string, and description() can render it again as a QString.
 */
#include "PelicarteKit/delivery/DispatchError.h"

namespace pelicarte {

// description() runs while the object is still being built and reads m_kind and m_launcher, so
// both must be declared before m_what in the class; initialization follows declaration order, not
// this list.
DispatchError::DispatchError(Kind kind, QString launcher)
    : m_kind(kind), m_launcher(std::move(launcher)), m_what(description().toStdString()) {}

DispatchError DispatchError::managedLauncherUnavailable(const QString& launcher) {
    return DispatchError(Kind::managedLauncherUnavailable, launcher);
}

DispatchError DispatchError::noServer() {
    return DispatchError(Kind::noServer);
}

DispatchError DispatchError::submitUnconfirmed() {
    return DispatchError(Kind::submitUnconfirmed);
}

DispatchError DispatchError::heldUserDraft() {
    return DispatchError(Kind::heldUserDraft);
}

DispatchError DispatchError::notAtAgentPrompt() {
    return DispatchError(Kind::notAtAgentPrompt);
}

DispatchError DispatchError::sessionUnreachable() {
    return DispatchError(Kind::sessionUnreachable);
}

QString DispatchError::description() const {
    switch (m_kind) {
    case Kind::managedLauncherUnavailable:
        // The literal starts with its own space, so launcher "abc" gives "abc isn’t set up…".
        return m_launcher +
               QStringLiteral(" isn\u2019t set up on this server yet. Use New terminal for a plain "
                              "assistant, or install the Norvanta session launcher before using Do "
                              "Something For Me or Dispatch-new.");
    case Kind::noServer:
        return QStringLiteral("Couldn\u2019t find that server.");
    case Kind::submitUnconfirmed:
        return QStringLiteral("Couldn\u2019t confirm your message was sent \u2014 please check the "
                              "session and try again.");
    case Kind::heldUserDraft:
        return QStringLiteral(
            "Held \u2014 you had unsent text in that session, so this wasn\u2019t "
            "sent and your draft wasn\u2019t touched. Clear or send your own text, "
            "then try again.");
    case Kind::notAtAgentPrompt:
        return QStringLiteral(
            "That session isn\u2019t showing an agent\u2019s prompt, so nothing was sent.");
    case Kind::sessionUnreachable:
        return QStringLiteral("Couldn\u2019t reach that session \u2014 nothing was sent.");
    }
    // Reached only when m_kind matches no case above; the text is then empty.
    return {};
}

} // namespace pelicarte
