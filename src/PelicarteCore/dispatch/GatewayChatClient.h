#pragma once

#include "PelicarteCore/dispatch/OpenAIChatClienting.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>

namespace pelicarte {

// The language-model client of one feature: one POST to the maker's AI gateway per call, with
// the feature's use case and cost tag. Holds only values fixed at construction, so one client
// serves any number of concurrent calls. Redirects are never followed, so the key goes to the
// configured host only, and only over HTTPS or to this computer. Nothing is retried.
class GatewayChatClient final : public OpenAIChatClienting {
public:
    struct Configuration {
        QUrl endpoint;
        // The shared network session; it must outlive every call.
        QNetworkAccessManager* session = nullptr;
        QString useCase;
        QString featureTag;
    };

    struct BodyLabels {
        QString configuredUseCase;
        QString featureTag;
    };

    explicit GatewayChatClient(Configuration configuration);

    const QUrl& endpoint() const { return m_endpoint; }
    const QString& useCase() const { return m_useCase; }
    const QString& featureTag() const { return m_featureTag; }

    // Throws OpenAIChatError.
    QCoro::Task<QString> send(OpenAIChatRequest request, QString apiKey) override;

    static QJsonObject requestBody(const OpenAIChatRequest& request, const BodyLabels& labels);
    // The POST as sent: the two headers, no redirects, and a transfer timeout of at least 30 s.
    static QNetworkRequest httpRequest(const QUrl& endpoint, const OpenAIChatRequest& request,
                                       const QString& apiKey);

private:
    const QUrl m_endpoint;
    const QPointer<QNetworkAccessManager> m_session;
    const QString m_useCase;
    const QString m_featureTag;
};

} // namespace pelicarte
