/*
 * Fills an orange notice frame with a headline, an explanation and one button that runs the
 * caller's callback. The base frame paints the tint and owns the vertical stack, so items appear
 * in the order they are added here. The banner keeps no state of its own, and a press does nothing
 * beyond that callback.
 */
#include "PelicarteKit/screens/sessions/AuthRetriesPausedBanner.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

AuthRetriesPausedBanner::AuthRetriesPausedBanner(const QString& serverName,
                                                 std::function<void()> tryAgain, QWidget* parent)
    : ConnectionNoticeFrame(QColor(0xFF, 0x95, 0x00), 0.12, parent) {
    setObjectName(QStringLiteral("authRetriesPausedBanner"));
    const QString headline = tr("Automatic reconnecting is paused for ") + serverName + tr(".");
    addHeadline(QStringLiteral("pause.circle"), headline);
    addSecondaryText(tr("The server rejected this device's login several times in a row. To avoid "
                        "this device getting temporarily banned by the server's security "
                        "protection, Pelicarte stopped retrying on its own. Check that this "
                        "device's key or password is still accepted on the server, then try "
                        "again."));
    auto* const button = new QPushButton(tr("Try Again"), this);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The callback is copied into the connection and called unchecked, so it must not be empty.
    connect(button, &QPushButton::clicked, this, [tryAgain] { tryAgain(); });
    stack().addWidget(button);
    setAccessibleName(headline);
}

} // namespace pelicarte
