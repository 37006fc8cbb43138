#pragma once

#include "PelicarteKit/screens/sessions/ConnectionNoticeFrame.h"

#include "PelicarteCore/diagnostics/ConnectionDiagnostic.h"

#include <functional>

namespace pelicarte {

// A failed connection to the server, explained: headline, what to try, "Try again" and, for a
// changed server identity the caller can accept, a trust section.
class ConnectionFailureBanner : public ConnectionNoticeFrame {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    ConnectionFailureBanner(const ConnectionDiagnostic& diagnostic, Action retry,
                            Action trustNewIdentityAndReconnect, QWidget* parent = nullptr);

    static QString symbolName(ConnectionFailureCategory category);
    static bool showsTrustSection(const ConnectionDiagnostic& diagnostic, bool canTrust);
};

} // namespace pelicarte
