#pragma once

#include "PelicarteKit/remoterequests/views/RemoteControlResponder.h"
#include "PelicarteKit/shell/ShellFeatures.h"

namespace pelicarte {

// The remote control's way to the services of the model the shell has attached, if any; the
// provider outlives it.
class AttachedRemoteControlServices final : public RemoteControlResponder::ServicesSource {
public:
    explicit AttachedRemoteControlServices(const ShellFeatures::ModelProvider& models)
        : m_models(models) {}

    std::optional<RemoteControlResponder::Services> services() const override;

private:
    const ShellFeatures::ModelProvider& m_models;
};

} // namespace pelicarte
