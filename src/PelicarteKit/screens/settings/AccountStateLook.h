#pragma once

#include "PelicarteKit/account/AccountDisplayState.h"

#include <QColor>
#include <QCoreApplication>
#include <QString>

namespace pelicarte {

// How a settings card shows the account: the symbol, tint and title of a state are the same on
// every tab; the detail, what the state means there, is the tab's own.
struct AccountStateLook {
    Q_DECLARE_TR_FUNCTIONS(AccountStateLook)

public:
    struct Details {
        QString signedIn;
        QString sessionExpired;
        QString signedOut;
    };

    QString symbol;
    QColor tint;
    QString title;
    QString detail;

    static AccountStateLook of(AccountDisplayState state, const Details& details);
};

} // namespace pelicarte
