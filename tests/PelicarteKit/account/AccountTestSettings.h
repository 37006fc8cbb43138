#pragma once

#include "PelicarteKit/account/IdentityServiceAddress.h"

#include <QSettings>
#include <QTemporaryDir>

namespace pelicarte::testing {

// The application's settings in a temporary folder for the test's life, with the identity
// service's address set.
class AccountTestSettings {
public:
    AccountTestSettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }

    void setIdentityAddress(const QString& address) {
        QSettings settings(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte"));
        settings.setValue(QLatin1String(IdentityServiceAddress::settingKey), address);
        settings.sync();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace pelicarte::testing
