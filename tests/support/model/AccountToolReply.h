/*
 * Builds the JSON text of an account listing from plain records, so that a test states accounts as
 * values and the code under test parses a real reply.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace pelicarte::testing {

// One Claude account as the server's account-token tool lists it.
struct AccountToolRecord {
    // Address and rank must be given, though the rank may be nullopt; the rest defaults to a
    // working account without capacity or pin.
    AccountToolRecord(QString address, std::optional<qint64> rank,
                      QString word = QStringLiteral("working"),
                      std::optional<double> capacity = std::nullopt,
                      std::optional<QString> pinned = std::nullopt)
        : email(std::move(address)), priority(rank), status(std::move(word)), power(capacity),
          user(std::move(pinned)) {}

    QString email;
    std::optional<qint64> priority;
    QString status;
    std::optional<double> power;
    std::optional<QString> user;
};

// The tool's whole answer to the lookup, listing these accounts.
inline QString accountToolReply(const QList<AccountToolRecord>& records) {
    QJsonArray accounts;
    for (const AccountToolRecord& record : records) {
        QJsonObject account{
            {"email", record.email}, {"provider", "claude"}, {"status", record.status}};
        // Tests presence, not value: a priority of 0 is written, while nullopt leaves the key out
        // altogether.
        if (record.priority)
            account.insert("priority", *record.priority);
        if (record.power)
            account.insert("power", *record.power);
        if (record.user)
            account.insert("user", *record.user);
        accounts.append(account);
    }
    // No records still give an object, with an empty "accounts" array.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"accounts", accounts}}).toJson());
}

} // namespace pelicarte::testing
