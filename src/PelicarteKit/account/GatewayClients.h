#pragma once

#include "PelicarteCore/dispatch/DispatchGatewayClient.h"
#include "PelicarteCore/dispatch/OpenAIChatClienting.h"

#include <QNetworkAccessManager>

#include <array>
#include <memory>
#include <optional>

class QSettings;

namespace pelicarte {

// The features that reach the AI gateway through a client made on first use.
enum class GatewayFeature { organizing, resumeCheck, waitingSummary };

// The model's clients of the maker's AI gateway: all on one shared network session and the one
// configured gateway address. GUI thread only.
class GatewayClients {
public:
    // The gateway address is read from settings, which outlive this.
    explicit GatewayClients(const QSettings& settings);

    // A new steering client ("pelicarte_steering", "pelicarte.steering").
    std::shared_ptr<OpenAIChatClienting> makeSteeringClient();
    // The feature's client ("standard" with the feature's cost tag), made once and then kept.
    std::shared_ptr<OpenAIChatClienting> client(GatewayFeature feature);
    // Dispatch's router client, made with the signed-in key for one request; its address is
    // read from the settings once, at the first request.
    DispatchGatewayClient dispatchClient(const QString& apiKey);

private:
    std::shared_ptr<OpenAIChatClienting> make(const QString& useCase, const QString& featureTag);

    const QSettings& m_settings;
    QNetworkAccessManager m_session;
    std::array<std::shared_ptr<OpenAIChatClienting>, 3> m_clients;
    std::optional<QUrl> m_dispatchEndpoint;
};

} // namespace pelicarte
