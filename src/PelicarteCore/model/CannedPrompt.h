#pragma once

#include "PelicarteCore/model/DateCoding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace pelicarte {

// A saved message sent to an agent session in one step.
struct CannedPrompt {
    QUuid id;
    QString label;
    QString body;
    QDateTime createdAt;

    bool operator==(const CannedPrompt&) const = default;

    QJsonObject toJson(DateForm form = DateForm::iso8601) const;
    static CannedPrompt fromJson(const QJsonObject& object,
                                 DateForm form = DateForm::iso8601); // throws json::DecodeError
};

size_t qHash(const CannedPrompt& prompt, size_t seed = 0);

} // namespace pelicarte
