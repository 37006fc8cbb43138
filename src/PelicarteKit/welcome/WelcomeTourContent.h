#pragma once

#include "PelicarteKit/welcome/WelcomeTourIllustration.h"

#include <QList>
#include <QString>

namespace pelicarte {

// One step of the welcome tour. Its texts are shown as they stand, not translated.
struct WelcomeTourStep {
    QString id;
    QString title;
    QString body;
    WelcomeTourIllustration illustration;
};

// The texts that name the tour's menu item.
struct WelcomeTourLabels {
    static const QString guidedTourMenuItem;
    static const QString guidedTourHelpPath;
};

// The tour's twelve steps, built once.
struct WelcomeTourContent {
    static const QList<WelcomeTourStep>& steps();
};

} // namespace pelicarte
