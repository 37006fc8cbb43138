/*
 * Gives the caller ownership of a fake session and leaves the test a raw pointer to it, written
 * into the test's own variable.
 */
#pragma once

#include "PelicarteKit/livedebug/LiveDebugSessionMaking.h"

#include "support/model/FakeLiveDebugSession.h"

namespace pelicarte::testing {

// Makes fake sessions and points made at the last one.
class FakeLiveDebugSessions final : public LiveDebugSessionMaking {
public:
    explicit FakeLiveDebugSessions(FakeLiveDebugSession*& made) : m_made(made) {}
    std::unique_ptr<LiveDebugSessioning> makeSession(LiveDebugSessionCallbacks callbacks) override {
        auto session = std::make_unique<FakeLiveDebugSession>(std::move(callbacks));
        m_made = session.get();
        return session;
    }

private:
    // The variable must outlive this object, and what it points at lives only as long as the
    // session's owner keeps it.
    FakeLiveDebugSession*& m_made;
};

} // namespace pelicarte::testing
