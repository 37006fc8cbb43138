#pragma once

#include "PelicarteCore/model/TokenAccount.h"

#include <QList>
#include <QString>

#include <limits>

namespace pelicarte {

// One priority section of the new-terminal account picker.
struct AccountGroup {
    // Accounts without a priority share the key of the largest priority there is.
    static constexpr qint64 otherKey = std::numeric_limits<qint64>::max();

    qint64 priority = otherKey;
    QString label;
    QList<TokenAccount> accounts;

    bool operator==(const AccountGroup&) const = default;

    // Groups by priority, lowest first, "Other" last; each group's accounts in e-mail order
    // (canonical composition, then scalar values), equal e-mails keeping their input order.
    static QList<AccountGroup> grouped(const QList<TokenAccount>& accounts);
};

} // namespace pelicarte
