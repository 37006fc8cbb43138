/*
 * Builds the banner from the pane's current hint and decides from that same hint whether the pane
 * should show it. The launcher name is read once, during construction, so a later hint does not
 * change the texts of an existing banner. Both buttons only call back into the pane.
 */
#include "PelicarteKit/creation/views/MissingLauncherHintBanner.h"

#include "PelicarteKit/creation/views/CreationPane.h"
#include "PelicarteKit/ui/HelpLinks.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace pelicarte {

// The pane is captured by reference in both button handlers, so it must outlive the banner.
MissingLauncherHintBanner::MissingLauncherHintBanner(CreationPane& pane, QWidget* parent)
    : PaneAccentBanner(QStringLiteral("wrench.and.screwdriver"),
                       command(pane) + QStringLiteral(" isn't installed on this server yet"),
                       parent) {
    setObjectName(QStringLiteral("missingLauncherHint"));
    const QString launcher = command(pane);
    detail().setText(QStringLiteral("Pelicarte runs your coding assistant on the server you "
                                    "connect to. Install ") +
                     launcher +
                     QStringLiteral(" there once and it'll be ready every time you open a "
                                    "terminal."));
    auto* const link = new QPushButton(QStringLiteral("How to install"), this);
    link->setObjectName(QStringLiteral("installInstructionsLink"));
    link->setFlat(true);
    QFont semibold = link->font();
    semibold.setWeight(QFont::DemiBold);
    link->setFont(semibold);
    link->setStyleSheet(
        QStringLiteral("QPushButton { color: white; text-decoration: underline; }"));
    link->setToolTip(QStringLiteral("Open install instructions for ") + launcher);
    connect(link, &QPushButton::clicked, this,
            [&pane] { pane.openLink(HelpLinks::gettingStarted()); });
    addControl(link);
    addCloseButton(QStringLiteral("Hide this hint"),
                   [&pane] { pane.dismissMissingLauncherHint(); });
}

bool MissingLauncherHintBanner::shouldShow(const CreationPane& pane) {
    const auto& hint = pane.missingLauncherHint().get();
    const SessionStateKey key = pane.stateKey();
    // The test of hint comes before its fields are read, since an empty optional must not be
    // dereferenced. A hint for another session on the same server gives false.
    return !pane.missingLauncherHintDismissed().get() && hint && hint->serverId == key.serverId &&
           hint->sessionName == key.sessionName;
}

// Static, so the constructor can call it for the base class's title before this object exists.
// Without a hint the name is empty and the title starts at " isn't installed".
QString MissingLauncherHintBanner::command(const CreationPane& pane) {
    const auto& hint = pane.missingLauncherHint().get();
    return hint ? hint->command : QString();
}

} // namespace pelicarte
