/*
 * Maps logins to people through tables normalised once at construction, so a lookup normalises
 * only its argument. isAdmin() goes through person() first, so an aliased login is judged by its
 * person's name.
 */
#include "PelicarteCore/presentation/IdentityResolver.h"

namespace pelicarte {

IdentityResolver::IdentityResolver(const QHash<QString, QString>& aliases,
                                   const QSet<QString>& adminPeople) {
    for (auto alias = aliases.cbegin(); alias != aliases.cend(); ++alias)
        m_aliases.insert(normalised(alias.key()), normalised(alias.value()));
    for (const QString& admin : adminPeople)
        m_adminPeople.insert(normalised(admin));
}

QString IdentityResolver::normalised(const QString& text) {
    return text.trimmed().toLower();
}

QString IdentityResolver::person(const QString& login) const {
    const QString normalisedLogin = normalised(login);
    // An unlisted login stands for itself; an alias that leads to another alias isn't followed
    // further.
    return m_aliases.value(normalisedLogin, normalisedLogin);
}

bool IdentityResolver::isAdmin(const QString& login) const {
    return m_adminPeople.contains(person(login));
}

} // namespace pelicarte
