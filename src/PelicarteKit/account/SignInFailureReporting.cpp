#include "PelicarteKit/account/SignInFailureReporting.h"

#include "PelicarteCore/telemetry/TelemetryReporter.h"

namespace pelicarte {

namespace {

class TelemetrySignInFailures final : public SignInFailureReporting {
public:
    void reportSignInFailure(const TelemetryEvent& event) override {
        TelemetryReporter::post(event);
    }
};

} // namespace

std::shared_ptr<SignInFailureReporting> SignInFailureReporting::telemetry() {
    return std::make_shared<TelemetrySignInFailures>();
}

} // namespace pelicarte
