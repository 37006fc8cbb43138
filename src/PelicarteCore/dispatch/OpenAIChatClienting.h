#pragma once

#include "PelicarteCore/dispatch/OpenAIChatRequest.h"

#include <QCoro/QCoroTask>

namespace pelicarte {

// A language-model client: sends one request with the gateway key and returns the reply text;
// throws OpenAIChatError.
class OpenAIChatClienting {
public:
    virtual ~OpenAIChatClienting() = default;
    virtual QCoro::Task<QString> send(OpenAIChatRequest request, QString apiKey) = 0;
};

} // namespace pelicarte
