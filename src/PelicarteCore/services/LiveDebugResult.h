/*
 * Defines the typed results a live-debug query can produce and a class that holds exactly one of
 * them in a variant. The responder returns a payload struct, which converts implicitly to the
 * class; readers get it back with as or by visiting payload. The structs are plain aggregates
 * filled by position, so the order of their members is part of how they are used.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <type_traits>
#include <variant>

namespace pelicarte {

// A summary with counts and flags in place of the underlying lists and key.
struct LiveDebugStatus {
    QString appVersion;
    QString platform;
    QString osVersion;
    QString deviceName;
    QString connectionState;
    qint64 serverCount = 0;
    qint64 sessionCount = 0;
    bool hasDeviceKey = false;

    bool operator==(const LiveDebugStatus&) const = default;
    QJsonObject toJson() const;
    static LiveDebugStatus fromJson(const QJsonObject& object);
};

// One saved server as support sees it; lastConnectedAt is whole-second ISO 8601 in UTC.
struct LiveDebugServer {
    QString id;
    QString displayName;
    QString hostname;
    qint64 port = 0;
    QString username;
    QString authMethodLabel;
    bool isDefault = false;
    std::optional<QString> lastConnectedAt;

    bool operator==(const LiveDebugServer&) const = default;
    QJsonObject toJson() const;
    static LiveDebugServer fromJson(const QJsonObject& object);
};

// One session of a server, identified by display texts and not by an id.
struct LiveDebugSessionRow {
    QString serverDisplayName;
    QString sessionName;
    std::optional<QString> status;
    std::optional<QString> workingDirectory;
    qint64 runningSubagentCount = 0;

    bool operator==(const LiveDebugSessionRow&) const = default;
    QJsonObject toJson() const;
    static LiveDebugSessionRow fromJson(const QJsonObject& object);
};

// The typed answer of one query, coded as {"kind": ..., <payload key>: ...}.
class LiveDebugResult {
public:
    struct Pong {
        qint64 uptimeSeconds = 0;
        bool operator==(const Pong&) const = default;
    };
    // An empty fingerprint means the snapshot held no device key fingerprint; the query itself
    // still succeeded.
    struct DeviceFingerprint {
        std::optional<QString> fingerprint;
        bool operator==(const DeviceFingerprint&) const = default;
    };
    struct Servers {
        QList<LiveDebugServer> servers;
        bool operator==(const Servers&) const = default;
    };
    struct Text {
        QString text;
        bool operator==(const Text&) const = default;
    };
    struct Sessions {
        QList<LiveDebugSessionRow> sessions;
        bool operator==(const Sessions&) const = default;
    };
    using Payload = std::variant<Pong, LiveDebugStatus, DeviceFingerprint, Servers, Text, Sessions>;

    // Left implicit so that a function can simply return a payload struct. It also suppresses the
    // default constructor, so a result cannot be made without a payload.
    template <typename T>
    requires std::is_constructible_v<Payload, T> LiveDebugResult(T payload)
        : m_payload(std::move(payload)) {}

    const Payload& payload() const { return m_payload; }
    // Null when another alternative is held. The pointer refers into this object, so it must not
    // outlive it or be kept across an assignment.
    template <typename T> const T* as() const { return std::get_if<T>(&m_payload); }

    bool operator==(const LiveDebugResult&) const = default;
    QJsonObject toJson() const;
    // An unknown "kind" fails; only the payload key of the kind is read.
    static LiveDebugResult fromJson(const QJsonObject& object);

private:
    Payload m_payload;
};

} // namespace pelicarte
