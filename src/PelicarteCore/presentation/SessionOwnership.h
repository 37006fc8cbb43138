#pragma once

#include "PelicarteCore/tmux/TmuxListParser.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The shared server's ownership file: one JSON record per line, appended by the server's
// owner-recording program and read whole at every re-list.
namespace pelicarte::SessionOwnership {

struct Record {
    QString session;
    // A login that is blank after trimming releases the session: its owners and label so far are
    // forgotten.
    QString owner;
    // Carried, not interpreted.
    std::optional<QString> at;
    std::optional<QString> by;
    std::optional<QString> label;

    bool operator==(const Record&) const = default;
    QJsonObject toJson() const;
    // Throws json::DecodeError. Unlisted keys are ignored; an optional key may be null.
    static Record fromJson(const QJsonObject& object);
};

// Session name to the distinct owner logins recorded since its last release (letter case kept).
using OwnerMap = QHash<QString, QSet<QString>>;
// Session name to the last non-empty label since its last release.
using LabelMap = QHash<QString, QString>;

struct Maps {
    OwnerMap owners;
    LabelMap labels;
};

// Lines that are blank, do not decode or name a blank session are skipped one by one.
OwnerMap parse(const QString& text);
LabelMap parseLabels(const QString& text);
// Both maps from one reading of the lines.
Maps parseBoth(const QString& text);

// Gives the outer session of each pairing the owners of its inner session, one step only: the
// inner owners are looked up in `owners`, never in what earlier pairings projected.
OwnerMap projectCrossAccountOwners(const OwnerMap& owners,
                                   const QList<TmuxListParser::CrossAccountPairing>& pairings);

} // namespace pelicarte::SessionOwnership
