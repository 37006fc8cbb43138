#pragma once

#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/tmux/PaneTail.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// Reads what the listing, sweep and discovery scripts print. Tolerant: a line that does not
// parse is skipped, never reported, since partial output from a server is normal.
class TmuxListParser {
public:
    TmuxListParser() = delete;

    struct SidecarTitle {
        std::optional<QString> socketName;
        QString sessionName;
        QString title;
        std::optional<QString> claudeSessionId;
        std::optional<QString> ownerUser;
        bool operator==(const SidecarTitle&) const = default;
    };

    struct AgentSessionId {
        QString agent;
        std::optional<QString> socketName;
        QString sessionName;
        QString sessionId;
        QString filePath;
        std::optional<QString> ownerUser;
        std::optional<QString> resumeProfile;
        bool operator==(const AgentSessionId&) const = default;
    };

    struct LastHumanTurn {
        QString sessionId;
        QDateTime at;
        bool operator==(const LastHumanTurn&) const = default;
    };

    struct CrossAccountPairing {
        std::optional<QString> outerSocket;
        QString outerSession;
        QString innerSession;
    };

    static QList<TmuxSession> parse(const QString& output);
    // The sockets of a listAllSessions output that failed to answer (the default one as absent).
    static QList<std::optional<QString>> parseFailedSockets(const QString& output);
    static QList<PaneTail> parsePaneTails(const QString& output);
    // One line of that output, split into its fields.
    static std::optional<PaneTail> parsePaneTailFields(const QStringList& fields);
    static QList<SidecarTitle> parseSidecarTitles(const QString& output);
    static QList<AgentSessionId> parseAgentSessionIds(const QString& output);
    static QList<LastHumanTurn> parseLastHumanTurns(const QString& output);
    static QList<CrossAccountPairing> parseCrossAccountPairings(const QString& output);
    // The outputs of the commands run by TmuxCommands::together, in order: each as its own
    // run prints it, none for one that failed or whose end never came.
    static QList<std::optional<QString>> parseTogether(const QString& output, qsizetype count);
    // The same for the first count commands of a run that goes on with others of its own, and
    // what it printed after them (after the last end that came, when some never came).
    struct TogetherThen {
        QList<std::optional<QString>> parts;
        QString rest;
    };
    // Taken by value: an output handed over becomes the rest in place, with no copy of it.
    static TogetherThen parseTogetherThen(QString output, qsizetype count);
};

} // namespace pelicarte
