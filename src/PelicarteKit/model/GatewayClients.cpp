/*
 * Builds the chat clients that reach the gateway, taking the address from the defaults and lending
 * them all one session owned by this object. Feature clients are made on first use and kept,
 * steering clients are made anew at each call, and dispatch clients are built per key around an
 * endpoint that is worked out once.
 */
#include "PelicarteKit/model/GatewayClients.h"

#include "PelicarteCore/dispatch/GatewayAddress.h"
#include "PelicarteCore/dispatch/GatewayChatClient.h"
#include "PelicarteCore/persistence/DefaultsStore.h"

namespace pelicarte {

namespace {

QString featureTagOf(GatewayFeature feature) {
    switch (feature) {
    case GatewayFeature::organizing:
        return QStringLiteral("pelicarte.organizing");
    case GatewayFeature::resumeCheck:
        return QStringLiteral("pelicarte.resume-check");
    case GatewayFeature::waitingSummary:
        return QStringLiteral("pelicarte.waiting_summary");
    }
    // Reached only by a value outside the enumerators; with no default case, the compiler can warn
    // when a new feature lacks a tag.
    return {};
}

} // namespace

GatewayClients::GatewayClients(std::shared_ptr<DefaultsStore> defaults)
    : m_defaults(std::move(defaults)) {}

std::shared_ptr<OpenAIChatClienting> GatewayClients::makeSteeringClient() {
    return make(QStringLiteral("pelicarte_steering"), QStringLiteral("pelicarte.steering"));
}

std::shared_ptr<OpenAIChatClienting> GatewayClients::client(GatewayFeature feature) {
    // A reference to the slot, so the assignment below fills the cache itself. The enumerator's
    // value is the index, so a new feature needs a slot too.
    std::shared_ptr<OpenAIChatClienting>& kept = m_clients.at(static_cast<size_t>(feature));
    if (!kept)
        kept = make(QStringLiteral("standard"), featureTagOf(feature));
    return kept;
}

DispatchGatewayClient GatewayClients::dispatchClient(const QString& apiKey) {
    // Worked out once and kept: a later change of the configured address does not reach dispatch
    // clients.
    if (!m_dispatchEndpoint)
        m_dispatchEndpoint = GatewayAddress::configuredURL(
            m_defaults->settings(), QLatin1String(GatewayAddress::chatCallPath));
    return {apiKey, {.endpoint = *m_dispatchEndpoint, .session = &m_session}};
}

std::shared_ptr<OpenAIChatClienting> GatewayClients::make(const QString& useCase,
                                                          const QString& featureTag) {
    return std::make_shared<GatewayChatClient>(GatewayChatClient::Configuration{
        .endpoint = GatewayAddress::configuredURL(m_defaults->settings(),
                                                  QLatin1String(GatewayAddress::chatCallPath)),
        .session = &m_session,
        .useCase = useCase,
        .featureTag = featureTag});
}

} // namespace pelicarte
