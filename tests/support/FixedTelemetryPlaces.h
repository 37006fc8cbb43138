#pragma once

#include "PelicarteCore/telemetry/SavedIdentityListing.h"
#include "PelicarteCore/telemetry/TelemetryLogLocating.h"

namespace pelicarte::testing {

// The log's places and the saved servers as a test sets them; none by default.
class FixedTelemetryPlaces final : public TelemetryLogLocating, public SavedIdentityListing {
public:
    std::optional<QString> currentLogFile() const override { return logFile; }
    std::optional<QString> logDirectory() const override { return directory; }
    QList<SavedIdentity> savedIdentities() const override { return identities; }

    std::optional<QString> logFile;
    std::optional<QString> directory;
    QList<SavedIdentity> identities;
};

} // namespace pelicarte::testing
