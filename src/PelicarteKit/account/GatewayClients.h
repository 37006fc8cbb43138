#pragma once

#include "PelicarteKit/account/GatewayClientsAsking.h"

#include "PelicarteCore/dispatch/DispatchGatewayClient.h"
#include "PelicarteCore/dispatch/OpenAIChatClienting.h"

#include <QNetworkAccessManager>

#include <array>
#include <memory>
#include <optional>

class QSettings;

namespace pelicarte {

// The model's clients of the maker's AI gateway: all on one shared network session and the one
// configured gateway address. GUI thread only.
class GatewayClients final : public GatewayClientsAsking {
public:
    // The gateway address is read from settings, which outlive this.
    explicit GatewayClients(const QSettings& settings);

    // A new steering client ("pelicarte_steering", "pelicarte.steering").
    std::shared_ptr<OpenAIChatClienting> makeSteeringClient();
    std::shared_ptr<OpenAIChatClienting> client(GatewayFeature feature) override;
    DispatchGatewayClient dispatchClient(const QString& apiKey) override;

private:
    std::shared_ptr<OpenAIChatClienting> make(const QString& useCase, const QString& featureTag);

    const QSettings& m_settings;
    QNetworkAccessManager m_session;
    std::array<std::shared_ptr<OpenAIChatClienting>, 3> m_clients;
    std::optional<QUrl> m_dispatchEndpoint;
};

} // namespace pelicarte
