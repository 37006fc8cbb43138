/*
 * Scopes are changed by copying: each with... function alters one value in a copy and leaves the
 * original untouched, and an empty handler removes the hook.
 */
#include "PelicarteCore/concurrency/AppModelTaskScope.h"

namespace pelicarte {

AppModelTaskScope
AppModelTaskScope::withInterception(std::optional<AppModelCommandHandler> handler) const {
    AppModelTaskScope copy = *this;
    copy.m_interception = std::move(handler);
    return copy;
}

AppModelTaskScope
AppModelTaskScope::withSuccessPublication(std::optional<AppModelCommandHandler> handler) const {
    AppModelTaskScope copy = *this;
    copy.m_successPublication = std::move(handler);
    return copy;
}

AppModelTaskScope AppModelTaskScope::withCancellation(CancellationToken cancellation) const {
    AppModelTaskScope copy = *this;
    copy.m_cancellation = std::move(cancellation);
    return copy;
}

// The scope is taken by value, so the hook reference stays valid across the suspension.
// Cancellation is tested again afterwards because it may arrive while the hook is awaited.
QCoro::Task<void> AppModelCommandSuccessPublication::check(AppModelTaskScope scope, QString site) {
    scope.cancellation().throwIfCancelled();
    if (const auto& hook = scope.successPublication()) {
        auto approval = (*hook)(site);
        co_await std::move(approval);
    }
    scope.cancellation().throwIfCancelled();
}

} // namespace pelicarte
