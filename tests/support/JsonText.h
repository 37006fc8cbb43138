#pragma once

#include "PelicarteCore/json/JsonCoding.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace pelicarte::testing {

// The JSON object written in a test's text.
inline QJsonObject objectFrom(const char* text) {
    return json::parse(QByteArray(text)).toObject();
}

inline QJsonObject objectFrom(const QString& text) {
    return json::parse(text.toUtf8()).toObject();
}

} // namespace pelicarte::testing
