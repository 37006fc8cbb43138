#pragma once

#include "PelicarteCore/dispatch/DispatchGatewayClient.h"
#include "PelicarteCore/dispatch/OpenAIChatClienting.h"

#include <QString>

#include <memory>

namespace pelicarte {

// The features that reach the AI gateway through a client made on first use.
enum class GatewayFeature { organizing, resumeCheck, waitingSummary };

// What the features that reach the maker's AI gateway ask of its clients.
class GatewayClientsAsking {
public:
    // The feature's client ("standard" with the feature's cost tag), made once and then kept.
    virtual std::shared_ptr<OpenAIChatClienting> client(GatewayFeature feature) = 0;
    // Dispatch's router client, made with the signed-in key for one request; its address is
    // read from the settings once, at the first request.
    virtual DispatchGatewayClient dispatchClient(const QString& apiKey) = 0;

protected:
    ~GatewayClientsAsking() = default;
};

} // namespace pelicarte
