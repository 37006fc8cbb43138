// The reading state of a session: what it gathers before connecting, its one connection, the
// parse memos and the unavailable state. The stages live in AppModelReadingTranscript.cpp and
// AppModelReadingScrollback.cpp.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ConnectionLoops.h"
#include "PelicarteKit/model/ReadingFetches.h"
#include "PelicarteKit/model/ReadingIdentity.h"
#include "PelicarteKit/model/ReadingOverlay.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>

namespace pelicarte {

namespace reading_view_state {

// Counted from the first time a session's reading view is opened. The comparison is inclusive, so
// a call at 11,999 ms is still inside the grace and one at 12,000 ms is past it.
constexpr qint64 identityGraceMs = 12'000;

// Blank text counts as absent: "  " gives nullopt and " ana " gives "ana", so callers need to test
// only for presence.
std::optional<QString> nonEmptyTrimmed(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// A transcript owner that is the login user reads as the login user.
std::optional<QString> ownerOtherThan(const std::optional<QString>& candidate,
                                      const QString& loginUser) {
    // The comparison is exact, so loginUser must arrive trimmed, as readingFetchInputs passes it.
    // With login "dev", a candidate " dev " gives nullopt while "root" is kept.
    const std::optional<QString> owner = nonEmptyTrimmed(candidate);
    return owner == loginUser ? std::nullopt : owner;
}

// Each kind needs a different fact before its transcript can be looked for. Claude needs a
// conversation id, and a working directory does not make up for a missing one. The default kinds
// need either a working directory or an exact path, so one of the two is enough.
bool identityMissing(const ReadingFetchInputs& inputs) {
    switch (inputs.kind) {
    case AgentKind::unknown:
        return true;
    case AgentKind::claude:
        return inputs.conversationId.value_or(QString()).isEmpty();
    default:
        return inputs.workingDirectory.isEmpty() && !inputs.exactPath;
    }
}

} // namespace reading_view_state

// Gathers everything in one pass without suspending, so the stages that run after an await work
// from one consistent set of values. The order matters inside too: the owner lookups at the end
// read loginUser and titleKey, and the path lookup reads kind.
ReadingFetchInputs AppModel::readingFetchInputs(const Server& server, const QString& sessionName,
                                                const std::optional<QString>& socketName) const {
    using namespace reading_view_state;
    ReadingFetchInputs inputs;
    inputs.key = {server.id, sessionName, socketName};
    inputs.titleKey = {server.id, sessionName, socketName};
    inputs.loginUser = server.username.trimmed();
    inputs.conversationId =
        connectionInfo(server.id, sessionName, socketName, sessionName).sessionId;
    inputs.kind = readingIdentity().readingAgentKind(server.id, sessionName, socketName);
    inputs.workingDirectory = statusSampling().sessionWorkingDirs.get().value(inputs.key).trimmed();
    const SessionTitles& titles = sessionTitles();
    // Qwen shares the Gemini path map. For the remaining kinds no path is looked up, so
    // identityMissing judges them by conversation id or working directory.
    if (inputs.kind == AgentKind::codex)
        inputs.exactPath = titleAcrossSocketSpellings(titles.codexSessionPathsByTmux.get(),
                                                      server.id, sessionName, socketName);
    else if (inputs.kind == AgentKind::gemini || inputs.kind == AgentKind::qwen)
        inputs.exactPath = titleAcrossSocketSpellings(titles.geminiSessionPathsByTmux.get(),
                                                      server.id, sessionName, socketName);
    inputs.claudeOwnerUser =
        ownerOtherThan(resolvedClaudeOwnerUser(server.id, sessionName, socketName, inputs.titleKey),
                       inputs.loginUser);
    inputs.agentOwnerUser =
        ownerOtherThan(titleAcrossSocketSpellings(titles.agentSessionOwnersByTmux.get(), server.id,
                                                  sessionName, socketName),
                       inputs.loginUser);
    return inputs;
}

// Only a last sample of shellAfterAgent reads as an ended session. Any other sample, and no sample
// at all, reads as unreachable. The result is built from the argument alone, also on the paths
// where the model has gone.
ReadingViewState AppModel::unavailableReadingState(std::optional<AwaitingState> lastSampled) {
    ReadingViewContent content{ReadingViewContent::Unreachable{}};
    if (lastSampled == AwaitingState::shellAfterAgent)
        content = {ReadingViewContent::SessionEnded{}};
    return {std::move(content), false, std::nullopt, {}, {}, 0, 0, false, false};
}

// Takes its parameters by value because they must outlive the caller's expression across the
// awaits. Model state is read before the first await, and after each later one the code checks
// that the model still exists before using its members. A failed connection or stage becomes an
// unavailable state instead of an exception.
QCoro::Task<ReadingViewState> AppModel::readingViewState(QUuid serverId, QString sessionName,
                                                         std::optional<QString> socketName,
                                                         AppModelTaskScope scope) {
    using namespace reading_view_state;
    const CancellationToken cancellation = scope.cancellation();
    const SessionStateKey key{serverId, sessionName, socketName};
    const auto& states = statusSampling().sessionStates.get();
    // The contains test keeps "never sampled" apart from a real sample, since value() on an absent
    // key would return a default-constructed state.
    const std::optional<AwaitingState> lastSampled =
        states.contains(key) ? std::optional(states.value(key)) : std::nullopt;
    const Server* found = savedServer(serverId);
    if (!found)
        co_return unavailableReadingState(lastSampled);
    // The copy lives in the coroutine frame, so nothing after an await depends on the pointer into
    // the saved servers.
    const Server server = *found;
    const ReadingFetchInputs inputs = readingFetchInputs(server, sessionName, socketName);
    const bool missing = identityMissing(inputs);

    auto& openedAt = readingOverlay().readableOpenedAt;
    const QDateTime now = m_dependencies.clock();
    // Only the first call records a time, so repeated calls do not restart the grace. Opened at 0
    // s and called again at 5 s and 12 s, the session is still in its grace at 5 s and past it at
    // 12 s.
    if (!openedAt.contains(key))
        openedAt.insert(key, now);
    const bool graceElapsed = openedAt.value(key).msecsTo(now) >= identityGraceMs;
    // The inputs above are already fixed, so whatever this resolves can count only in a later
    // call. It comes before the pause check, so it is also requested for a server whose connection
    // attempts are paused.
    if (missing)
        readingIdentity().eagerlyResolveReadingIdentity(serverId, sessionName, socketName);
    if (connectionLoops().authRetryPausedServerIds.get().contains(serverId))
        co_return unavailableReadingState(lastSampled);

    const QPointer<AppModel> alive(this);
    std::shared_ptr<SSHConnection> connection;
    std::exception_ptr connectFailure;
    try {
        auto connecting = whileAlive(this, connectTo(server, cancellation));
        connection = co_await std::move(connecting);
    } catch (...) {
        // Kept for later because the check on the model has to come first: noting the outcome uses
        // the model, which may have been destroyed during the await.
        connectFailure = std::current_exception();
    }
    if (!alive)
        co_return unavailableReadingState(lastSampled);
    if (connectFailure) {
        // A cancelled attempt says nothing about the server, so it leaves the recorded connect
        // outcome as it was.
        if (!isCancellation(connectFailure))
            noteConnectOutcome(serverId, diagnosticOf(connectFailure).category);
        co_return unavailableReadingState(lastSampled);
    }
    // Noted before the cancellation check, because the connection did succeed even if nobody wants
    // the reading any more.
    noteConnectOutcome(serverId, std::nullopt);
    // Covers the exits between here and the scrollback stage: cancellation, a failed transcript
    // stage and a destroyed model.
    BackgroundClose closing{connection};
    if (cancellation.isCancelled())
        co_return unavailableReadingState(lastSampled);

    const TmuxService service(connection);
    std::optional<ReadingTranscriptOutcome> outcome;
    try {
        auto transcript = whileAlive(this, readingTranscriptStage(inputs, service, cancellation));
        outcome = co_await std::move(transcript);
    } catch (...) {
    }
    // A transcript stage that threw, or was cancelled by throwing, shows up here as an empty
    // outcome.
    if (!alive || !outcome)
        co_return unavailableReadingState(lastSampled);
    // The scrollback stage closes the connection itself, awaiting it.
    closing.connection.reset();
    std::optional<ReadingViewState> state;
    // A named request: GCC 12 destroys a braced temporary handed to a coroutine twice.
    ReadingScrollbackRequest request{inputs, *outcome, lastSampled, missing && !graceElapsed};
    // The local connection pointer is still set here; only the guard has let go of it. Leaving the
    // guard armed would have two owners closing one connection.
    try {
        auto scrollback =
            whileAlive(this, readingScrollbackStage(std::move(request), connection, cancellation));
        state = co_await std::move(scrollback);
    } catch (...) {
    }
    co_return state ? *state : unavailableReadingState(lastSampled);
}

// Inserts first and trims afterwards, passing over the key just stored, so a new memo survives its
// own insertion even when the cap is already reached.
void AppModel::storeReadingParseMemo(const SessionStateKey& key, ReadingParseMemo memo) {
    auto& memos = readingFetches().readingParseMemos;
    memos.insert(key, std::move(memo));
    // Eviction follows the container's iteration order, not age or last use. The cap must be at
    // least 1, since the stored key is never a candidate for removal.
    while (memos.size() > ReadingFetches::readingParseMemoCap) {
        for (auto other = memos.begin(); other != memos.end(); ++other)
            if (other.key() != key) {
                memos.erase(other);
                // Erasing invalidates the iterator, so the scan stops after one removal and the
                // outer loop starts a new one if the map is still too large.
                break;
            }
    }
}

} // namespace pelicarte
