#pragma once

#include "PelicarteKit/account/SettingsSyncFetching.h"

#include <QObject>

#include <QCoro/QCoroSignal>

#include <memory>

namespace pelicarte::testing {

// Passes each exchange on to the real client; while held, an exchange waits for release(), so a
// sync stays in flight as long as a test needs.
class HeldSettingsSync final : public QObject, public SettingsSyncFetching {
    Q_OBJECT

public:
    explicit HeldSettingsSync(std::shared_ptr<SettingsSyncFetching> client)
        : m_client(std::move(client)) {}

    void hold() { m_held = true; }
    void release() {
        m_held = false;
        Q_EMIT released();
    }

    QCoro::Task<SettingsSyncSnapshot> fetch(QString apiKey) override {
        co_await turn();
        co_return co_await m_client->fetch(std::move(apiKey));
    }
    QCoro::Task<qint64> push(SettingsSyncPayload payload, std::optional<qint64> expectedVersion,
                             QString apiKey) override {
        co_await turn();
        co_return co_await m_client->push(std::move(payload), expectedVersion, std::move(apiKey));
    }

Q_SIGNALS:
    void released();

private:
    QCoro::Task<void> turn() {
        if (m_held)
            co_await qCoro(this, &HeldSettingsSync::released);
    }

    const std::shared_ptr<SettingsSyncFetching> m_client;
    bool m_held = false;
};

} // namespace pelicarte::testing
