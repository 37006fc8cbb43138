#include "support/HeldChatClient.h"

#include "PelicarteCore/concurrency/TimerTimeout.h"

#include <QCoreApplication>

namespace pelicarte::testing {

HeldChatClient::HeldChatClient(std::function<QString(const OpenAIChatRequest&)> answer)
    : m_answer(std::move(answer)), m_gate(std::make_shared<QTimer>()) {
    m_gate->setSingleShot(true);
}

QCoro::Task<QString> HeldChatClient::send(OpenAIChatRequest request, QString) {
    requests.append(request);
    const QString answer = m_answer(request);
    if (held) {
        // The frame keeps the gate: a request still waiting when the client goes never ends.
        const std::shared_ptr<QTimer> gate = m_gate;
        co_await TimerTimeout(*gate);
    }
    co_return answer;
}

void HeldChatClient::release() {
    held = false;
    m_gate->start(0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace pelicarte::testing
