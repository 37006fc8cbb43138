// Listing the conversations a server can start again, for the recover sheet.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <limits>

namespace pelicarte {

// Orders by ascending recency, then by title; entries equal in both keep the order they were
// gathered in. Recencies of 30, none and 5 come out as 5, 30, none.
void AppModel::sortRecoverableSessions(QList<KCRScriptParser::Entry>& entries) {
    const auto recency = [](const KCRScriptParser::Entry& entry) {
        // The largest double puts entries without a recency last. Two such entries compare equal
        // here and so fall through to the title.
        return entry.recencySeconds().value_or(std::numeric_limits<double>::max());
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const KCRScriptParser::Entry& a, const KCRScriptParser::Entry& b) {
                         const double ra = recency(a);
                         const double rb = recency(b);
                         if (ra != rb)
                             return ra < rb;
                         return a.title < b.title;
                     });
}

QCoro::Task<QList<KCRScriptParser::Entry>>
AppModel::listRecoverableSessions(QUuid serverId, AppModelTaskScope scope) {
    const Server* found = savedServer(serverId);
    // An unknown server gives an empty list, not an error, so the caller sees the same result as
    // for a server with nothing to recover.
    if (!found)
        co_return {};
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, serverConnections().connectTo(*found));
    const BackgroundClose closing{connection};
    const TmuxService service(connection);
    QList<KCRScriptParser::Entry> entries;
    // Counts listings that completed, even with no entries, which keeps "nothing to recover"
    // distinct from "nothing could be asked".
    int answered = 0;
    std::exception_ptr firstError;
    // Runs one listing and absorbs its failure so the others still get their turn. It captures
    // locals by reference, so each call must be awaited before this function returns, as both
    // callers below do.
    const auto gather = [&](QCoro::Task<QList<KCRScriptParser::Entry>> listing)
        -> QCoro::Task<void> {
        try {
            entries += co_await whileAlive(this, std::move(listing));
            ++answered;
        } catch (const CancellationError&) {
            // Cancellation ends the whole listing at once instead of counting as one agent's
            // failure.
            throw;
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    };
    co_await gather(service.listRecoverableClaudeSessions(scope.cancellation()));
    for (const AgentKind kind : AgentProfile::resumableNonClaudeKinds())
        co_await gather(service.listResumableAgentSessions(kind, scope.cancellation()));
    // An error reaches the caller only if no listing completed, and then it is the first one. If
    // Claude's listing fails but another returns two entries, the caller gets those two.
    if (answered == 0 && firstError)
        std::rethrow_exception(firstError);
    sortRecoverableSessions(entries);
    co_return entries;
}

// With a single listing there is nothing to fall back on, so its failure goes straight to the
// caller. Entries keep the order the service gave them.
QCoro::Task<QList<KCRScriptParser::Entry>>
AppModel::listRecoverableClaudeSessions(QUuid serverId, AppModelTaskScope scope) {
    const Server* found = savedServer(serverId);
    if (!found)
        co_return {};
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, serverConnections().connectTo(*found));
    const BackgroundClose closing{connection};
    // The temporary service lives until the end of the full expression, which includes the await,
    // so it outlasts the listing.
    co_return co_await whileAlive(
        this, TmuxService(connection).listRecoverableClaudeSessions(scope.cancellation()));
}

} // namespace pelicarte
