#pragma once

#include "PelicarteCore/dispatch/OpenAIChatClienting.h"

#include <QList>
#include <QTimer>

#include <functional>
#include <memory>

namespace pelicarte::testing {

// A language-model client that records every request and answers each as answer says; while
// held, the answers wait until release() lets them go.
class HeldChatClient final : public OpenAIChatClienting {
public:
    explicit HeldChatClient(std::function<QString(const OpenAIChatRequest&)> answer);

    QCoro::Task<QString> send(OpenAIChatRequest request, QString apiKey) override;
    // Answers what waits, and what comes afterwards at once.
    void release();

    QList<OpenAIChatRequest> requests;
    bool held = false;

private:
    const std::function<QString(const OpenAIChatRequest&)> m_answer;
    const std::shared_ptr<QTimer> m_gate;
};

} // namespace pelicarte::testing
