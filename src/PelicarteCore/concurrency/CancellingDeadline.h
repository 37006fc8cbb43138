#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"

#include <QTimer>

#include <chrono>

namespace pelicarte {

// Cancels a token once a deadline has passed, unless destroyed before; it tells whether it did.
// Lives on a thread with an event loop, and is neither copied nor moved.
class CancellingDeadline {
public:
    CancellingDeadline(CancellationToken token, std::chrono::milliseconds deadline);
    CancellingDeadline(const CancellingDeadline&) = delete;
    CancellingDeadline& operator=(const CancellingDeadline&) = delete;

    bool passed() const { return m_passed; }

private:
    QTimer m_timer;
    bool m_passed = false;
};

} // namespace pelicarte
