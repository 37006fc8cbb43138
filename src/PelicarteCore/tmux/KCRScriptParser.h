#pragma once

#include "PelicarteCore/model/AgentKind.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte::KCRScriptParser {

// One resumable conversation of a resume listing.
struct Entry {
    QString sessionId;
    QString title;
    // Facts separated by " · ": age, message count, owner, location, entry kind.
    std::optional<QString> subtitle;
    std::optional<QString> ownerUser;
    AgentKind agentKind = AgentKind::claude;
    std::optional<QString> resumeProfile;

    bool operator==(const Entry&) const = default;

    // The title begins with "done" in any letter case.
    bool isDone() const;
    // Started by a program ("entry: sdk-cli"), not typed by a person.
    bool isSDKLaunched() const;
    std::optional<double> recencySeconds() const;
    std::optional<qint64> approxMessageCount() const;
    std::optional<QString> ageLabel() const;
    std::optional<QString> agePhrase() const;
    // The owner named on the command line, else in the subtitle, else in a home-folder path.
    std::optional<QString> conversationUser() const;
    std::optional<QString> locationSummary() const;
    // Empty, the session id itself, or a generic agent title.
    bool looksUnnamed() const;
    // "Last updated … · Owner: … · ~N messages", each part only when known.
    std::optional<QString> hoverDetail() const;
};

// Parses a "kcr --script" or "kcr --unattached --script" listing.
QList<Entry> parse(const QString& text);

// The first word shaped as a 36-character UUID text.
std::optional<QString> extractSessionId(const QString& line);
// The user after "--remote" or in "--remote=…", quotes removed.
std::optional<QString> extractRemoteUser(const QString& line);

// Subtitle values; each gives nothing for a missing subtitle.
std::optional<QString> ownerUser(const std::optional<QString>& subtitle);
std::optional<QString> agePhrase(const std::optional<QString>& subtitle);
std::optional<QString> shortAge(const std::optional<QString>& subtitle);
std::optional<QString> locationSummary(const std::optional<QString>& subtitle);
std::optional<QString> usernameFromPath(const std::optional<QString>& subtitle);
std::optional<double> recencySeconds(const std::optional<QString>& subtitle);
std::optional<qint64> messageCount(const std::optional<QString>& subtitle);
bool isSDKLaunched(const std::optional<QString>& subtitle);

template <typename T> struct Partition {
    QList<T> top;
    QList<T> children;
};

template <typename T, typename IsChild>
Partition<T> partitionTopLevelAndChildren(const QList<T>& items, IsChild isChild) {
    Partition<T> result;
    for (const T& item : items)
        (isChild(item) ? result.children : result.top).append(item);
    return result;
}

} // namespace pelicarte::KCRScriptParser
