#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace pelicarte {

// Resolves server logins to the persons they belong to, as configured by the user; with an empty
// table every login is its own person and nobody is an administrator.
class IdentityResolver {
public:
    IdentityResolver() = default;
    // Normalises every login, person and administrator.
    IdentityResolver(const QHash<QString, QString>& aliases, const QSet<QString>& adminPeople);

    // Trimmed of white space and newlines, then lower-cased.
    static QString normalised(const QString& text);

    const QHash<QString, QString>& aliases() const { return m_aliases; }
    const QSet<QString>& adminPeople() const { return m_adminPeople; }

    QString person(const QString& login) const;
    bool isAdmin(const QString& login) const;

    bool operator==(const IdentityResolver&) const = default;

private:
    QHash<QString, QString> m_aliases;
    QSet<QString> m_adminPeople;
};

} // namespace pelicarte
