#pragma once

#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <mutex>
#include <optional>

namespace pelicarte {

// Large reads in flight per endpoint ("host:port"). While one runs, terminal links to the same
// endpoint are allowed to stay silent without being probed.
class HeavyTransferRegistry {
public:
    HeavyTransferRegistry() = default;
    HeavyTransferRegistry(const HeavyTransferRegistry&) = delete;
    HeavyTransferRegistry& operator=(const HeavyTransferRegistry&) = delete;

    static HeavyTransferRegistry& shared();

    void begin(const QString& endpointKey);
    // An end without a matching begin leaves the key absent, never negative.
    void end(const QString& endpointKey);
    bool isActive(const QString& endpointKey) const;

    // Counts the body as a heavy transfer on the key for exactly its duration, whether it
    // succeeds or throws. Without a key the registry is untouched.
    template <typename T, typename Body>
    QCoro::Task<T> whileTransferring(std::optional<QString> endpointKey, Body body) {
        const Transfer transfer(*this, std::move(endpointKey));
        // Bound before awaiting: temporaries inside a co_await expression are not safe with g++ 12.
        auto running = body();
        co_return co_await std::move(running);
    }

private:
    class Transfer {
    public:
        Transfer(HeavyTransferRegistry& registry, std::optional<QString> key);
        ~Transfer();
        Transfer(const Transfer&) = delete;
        Transfer& operator=(const Transfer&) = delete;

    private:
        HeavyTransferRegistry& m_registry;
        const std::optional<QString> m_key;
    };

    mutable std::mutex m_lock;
    QHash<QString, int> m_inFlightCounts;
};

} // namespace pelicarte
