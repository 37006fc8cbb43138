#pragma once

#include <QString>

#include <exception>
#include <string>

namespace pelicarte {

// Why text meant for an agent was not delivered (Dispatch, "Do Something For Me", instructions).
// The description is the sentence the user sees.
class DispatchError : public std::exception {
public:
    enum class Kind {
        managedLauncherUnavailable,
        noServer,
        submitUnconfirmed,
        heldUserDraft,
        // The pane shows no agent (a bare shell, an exited agent): typing there would run it.
        notAtAgentPrompt,
        // The pane could not be read, so nothing about it is known.
        sessionUnreachable,
    };

    static DispatchError managedLauncherUnavailable(const QString& launcher);
    static DispatchError noServer();
    static DispatchError submitUnconfirmed();
    static DispatchError heldUserDraft();
    static DispatchError notAtAgentPrompt();
    static DispatchError sessionUnreachable();

    Kind kind() const { return m_kind; }
    // The launcher name of managedLauncherUnavailable; empty otherwise.
    const QString& launcher() const { return m_launcher; }
    QString description() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    bool operator==(const DispatchError& other) const {
        return m_kind == other.m_kind && m_launcher == other.m_launcher;
    }

private:
    explicit DispatchError(Kind kind, QString launcher = {});

    Kind m_kind;
    QString m_launcher;
    std::string m_what;
};

} // namespace pelicarte
