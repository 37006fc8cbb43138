#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

class JsonWriter;

struct RemoteControlSessionEntry {
    qint64 index = 0;
    QString title;
    std::optional<QString> sessionName;
    std::optional<QString> server;
    std::optional<QString> socket;

    bool operator==(const RemoteControlSessionEntry&) const = default;
    // The sent form, written straight to bytes or as the tree that writing gives.
    void writeJson(JsonWriter& writer) const;
    QJsonObject toJson() const;
    static RemoteControlSessionEntry fromJson(const QJsonObject& object);
};

// The running application's answer; the reading fields are present only while the selected
// session's reading view is open.
struct RemoteControlResult {
    QString id;
    bool ok = false;
    std::optional<QString> error;
    std::optional<QString> selectedSession;
    std::optional<bool> readingOn;
    std::optional<QList<RemoteControlSessionEntry>> sessions;
    std::optional<QString> readingContent;
    std::optional<qint64> readingMessageCount;
    std::optional<qint64> readingTranscriptRecords;
    std::optional<bool> readingStaleGood;
    std::optional<qint64> readingRenderTick;
    std::optional<bool> readingHasRendered;
    std::optional<qint64> readingLastTickMs;

    bool operator==(const RemoteControlResult&) const = default;
    // The sent form, written straight to bytes or as the tree that writing gives.
    void writeJson(JsonWriter& writer) const;
    QJsonObject toJson() const;
    static RemoteControlResult fromJson(const QJsonObject& object); // throws json::DecodeError
};

} // namespace pelicarte
