#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace pelicarte {

// One agent account that a server's account-token tool keeps, with its health. Identified by its
// e-mail address, the tool's own handle for it.
struct TokenAccount {
    enum class Status { ok, needsLogin, rateLimited, unavailable, expired };
    // The standard named colours a status is shown in.
    enum class Color { green, orange, yellow, gray, red };

    QString email;
    std::optional<qint64> priority;
    std::optional<QString> capacityLabel;
    std::optional<QString> pinnedUser;
    Status status = Status::ok;
    std::optional<QString> detail;

    bool operator==(const TokenAccount&) const = default;
    const QString& id() const { return email; }

    // The case name, and back; any other text gives none.
    static QString rawValue(Status status);
    static std::optional<Status> statusFromRawValue(const QString& rawValue);
    // The symbol name of the icon catalogue.
    static QString systemImage(Status status);
    static Color color(Status status);
    // Shown beside the account; empty for a healthy one.
    static QString shortLabel(Status status);
    static bool isUsableNow(Status status);
};

size_t qHash(const TokenAccount& account, size_t seed = 0);

inline size_t qHash(TokenAccount::Status status, size_t seed = 0) {
    return ::qHash(static_cast<int>(status), seed);
}

} // namespace pelicarte
