/*
 * Sorts accounts into labelled priority sections through an ordered map, whose key order becomes
 * the order of the sections.
 */
#include "PelicarteKit/screens/sidebar/AccountGroup.h"

#include "PelicarteCore/model/TextOrder.h"

#include <QObject>

#include <algorithm>
#include <map>

namespace pelicarte {

QList<AccountGroup> AccountGroup::grouped(const QList<TokenAccount>& accounts) {
    // Accounts with priorities 2, none and 1 land under the keys 2, otherKey and 1, and are walked
    // as 1, 2, otherKey, so those without a priority come last.
    std::map<qint64, QList<TokenAccount>> buckets;
    for (const TokenAccount& account : accounts)
        buckets[account.priority.value_or(otherKey)].append(account);

    QList<AccountGroup> groups;
    for (auto& [key, members] : buckets) {
        std::stable_sort(members.begin(), members.end(),
                         [](const TokenAccount& a, const TokenAccount& b) {
                             return TextOrder::less(a.email, b.email);
                         });
        const QString label =
            key == otherKey ? QObject::tr("Other") : QObject::tr("Priority %1").arg(key);
        groups.append({key, label, std::move(members)});
    }
    return groups;
}

} // namespace pelicarte
