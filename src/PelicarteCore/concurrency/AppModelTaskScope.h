#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace pelicarte {

// A hook that observes or vetoes an application-model command by its call-site tag (such as
// "refreshSessions#01"); it throws to refuse.
using AppModelCommandHandler = std::function<QCoro::Task<void>(QString site)>;

// The values an application-model operation carries through its work: the two command hooks and
// its cancellation. Coroutines interleave on one thread, so these cannot live in thread-local
// state; the operation passes its scope explicitly to each command and to each piece of work it
// starts (the children then see the same values). Binding a value for a body is running the body
// with a copy made by one of the with... functions.
class AppModelTaskScope {
public:
    const std::optional<AppModelCommandHandler>& interception() const { return m_interception; }
    const std::optional<AppModelCommandHandler>& successPublication() const {
        return m_successPublication;
    }
    const CancellationToken& cancellation() const { return m_cancellation; }

    AppModelTaskScope withInterception(std::optional<AppModelCommandHandler> handler) const;
    AppModelTaskScope withSuccessPublication(std::optional<AppModelCommandHandler> handler) const;
    AppModelTaskScope withCancellation(CancellationToken cancellation) const;

private:
    std::optional<AppModelCommandHandler> m_interception;
    std::optional<AppModelCommandHandler> m_successPublication;
    CancellationToken m_cancellation;
};

namespace AppModelCommandInterception {
// The interception bound in this scope, if any.
inline const std::optional<AppModelCommandHandler>& handler(const AppModelTaskScope& scope) {
    return scope.interception();
}
} // namespace AppModelCommandInterception

namespace AppModelCommandSuccessPublication {
inline const std::optional<AppModelCommandHandler>& handler(const AppModelTaskScope& scope) {
    return scope.successPublication();
}
// Awaited after a command succeeded and before its result is published: throws
// CancellationError when the scope is cancelled (before or after the hook), or the hook's error.
QCoro::Task<void> check(AppModelTaskScope scope, QString site);
} // namespace AppModelCommandSuccessPublication

} // namespace pelicarte
