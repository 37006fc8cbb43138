#pragma once

#include "PelicarteCore/model/DateCoding.h"
#include "PelicarteCore/model/TagColor.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace pelicarte {

// A user-made coloured label for tmux sessions.
struct Tag {
    QUuid id;
    QString name;
    TagColor color = TagColor::blue;
    QDateTime createdAt;

    bool operator==(const Tag&) const = default;

    QJsonObject toJson(DateForm form = DateForm::iso8601) const;
    // Throws json::DecodeError, also for an unknown colour.
    static Tag fromJson(const QJsonObject& object, DateForm form = DateForm::iso8601);
};

size_t qHash(const Tag& tag, size_t seed = 0);

} // namespace pelicarte
