/*
 * Builds a red notice from a connection diagnostic: its message, its suggestion if there is one,
 * and buttons that run the caller's actions. The trust button is added above the retry button when
 * showsTrustSection allows it. Everything is decided once in the constructor, so a new diagnostic
 * needs a new banner.
 */
#include "PelicarteKit/screens/sessions/ConnectionFailureBanner.h"

#include "PelicarteKit/screens/pane/StartupErrorBanner.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

QPushButton* connectionFailureButton(const QString& text, QWidget* parent,
                                     const ConnectionFailureBanner::Action& action) {
    auto* const button = new QPushButton(text, parent);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The action is copied, so it outlives the caller's argument; the parent as context ends the
    // connection with the banner.
    QObject::connect(button, &QPushButton::clicked, parent, [action] { action(); });
    return button;
}

} // namespace

ConnectionFailureBanner::ConnectionFailureBanner(const ConnectionDiagnostic& diagnostic,
                                                 Action retry, Action trustNewIdentityAndReconnect,
                                                 QWidget* parent)
    : ConnectionNoticeFrame(QColor(0xFF, 0x3B, 0x30), 0.10, parent) {
    setObjectName(QStringLiteral("connectionFailureBanner"));
    addHeadline(symbolName(diagnostic.category), diagnostic.userFacingMessage);
    if (diagnostic.suggestedAction)
        addSecondaryText(*diagnostic.suggestedAction);
    // An empty trust action means the caller cannot accept a new identity, so its button is never
    // built without something to run.
    if (showsTrustSection(diagnostic, static_cast<bool>(trustNewIdentityAndReconnect))) {
        addSecondaryText(tr("The server's identity changed. If you expected this (server rebuilt "
                            "or re-keyed), you can trust the new identity and reconnect."));
        stack().addWidget(connectionFailureButton(tr("Trust new identity and reconnect"), this,
                                                  trustNewIdentityAndReconnect));
    }
    stack().addWidget(connectionFailureButton(tr("Try again"), this, retry));
    setAccessibleName(diagnostic.userFacingMessage);
}

// The pane's startup banner draws the same failures with the same symbols.
QString ConnectionFailureBanner::symbolName(ConnectionFailureCategory category) {
    return StartupErrorBanner::iconName(category);
}

// Requires a host key mismatch together with a non-empty host and a port. A mismatch that names a
// host but no port yields false, and the banner then offers just the retry.
bool ConnectionFailureBanner::showsTrustSection(const ConnectionDiagnostic& diagnostic,
                                                bool canTrust) {
    return canTrust && diagnostic.category == ConnectionFailureCategory::hostKeyMismatch &&
           diagnostic.host && !diagnostic.host->isEmpty() && diagnostic.port.has_value();
}

} // namespace pelicarte
