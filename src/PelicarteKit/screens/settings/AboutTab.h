#pragma once

#include "PelicarteKit/screens/settings/SettingsPage.h"

#include <QVariantMap>

namespace pelicarte {

// The last settings tab: the application's icon, name, version and build line; no controls.
class AboutTab : public SettingsPage {
    Q_OBJECT

public:
    explicit AboutTab(QWidget* parent = nullptr);

    // The version line of the build configuration's entries; an entry that is missing or not text
    // counts as absent.
    static QString appVersion(const QVariantMap& bundleEntries);
    static QString appVersion();
};

} // namespace pelicarte
