/*
 * Builds reading states for the tests and stands in for the overlay's ways out: fetching,
 * reporting, opening paths and opening links. Each fetch is recorded as a call and then waits on
 * its own result until the test answers it or its token is cancelled, unless an immediate answer
 * is set. The lists of calls, reports and paths are plain members that a test reads directly,
 * without locking.
 */
#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/reading/ReadingPathOpening.h"
#include "PelicarteKit/reading/ReadingStateFetching.h"
#include "PelicarteKit/reading/views/ExternalLinkOpening.h"
#include "PelicarteKit/reading/views/ReadingWork.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/concurrency/CrossThreadResult.h"
#include "PelicarteCore/reading/ReadingViewState.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte::testing {

// The values are given by position, so they must keep the order in which ReadingViewState declares
// its members.
inline ReadingViewState readingState(ReadingViewContent content) {
    return {std::move(content), false, std::nullopt, {}, {}, 0, 0, false, false};
}

// Ids count from 1 in list order, so two texts get ids 1 and 2, and a longer list with the same
// beginning keeps the ids of its earlier messages. An empty list gives a message list with no
// entries.
inline ReadingViewState conversation(QStringList texts, bool truncated = false) {
    ReadingViewContent::Messages messages;
    messages.truncated = truncated;
    qint64 id = 0;
    for (const QString& text : texts) {
        ReadingMessage message;
        message.id = ++id;
        message.role = ReadingRole::assistant;
        message.text = text;
        messages.messages.append(message);
    }
    return readingState({messages});
}

// A fetch at the reading-state seam that answers when the test says so; it honours
// cancellation (answering loading) unless told to ignore it. Reports answer as the test says.
class FetchDouble final : public ReadingStateFetching {
public:
    struct Call {
        SessionStateKey key;
        CancellationToken token;
        std::shared_ptr<CrossThreadResult<ReadingViewState>> answer =
            std::make_shared<CrossThreadResult<ReadingViewState>>();
        // Set only when the coroutine has resumed after its answer, so a call can be answered and
        // still count in running().
        bool finished = false;
    };

    QCoro::Task<ReadingViewState> readingViewState(QUuid serverId, QString sessionName,
                                                   std::optional<QString> socketName,
                                                   AppModelTaskScope scope) override {
        return run(this, {serverId, sessionName, socketName}, scope.cancellation());
    }
    QCoro::Task<bool> reportReadingMisrender(QUuid serverId, QString sessionName,
                                             std::optional<QString> socketName,
                                             AppModelTaskScope) override {
        // Recorded before the answer is asked for, so a report whose answer throws is still in the
        // list.
        reports.append({serverId, sessionName, socketName});
        return reportAnswer();
    }

    // Answers the oldest unanswered call.
    bool answer(const ReadingViewState& state) {
        // Calls stand in starting order, so the first undelivered one is the oldest. A cancelled
        // call that honoured its token already holds the placeholder and is passed over; with
        // nothing waiting the result is false.
        for (const auto& call : calls)
            if (!call->answer->isDelivered())
                return call->answer->deliverValue(state);
        return false;
    }
    int running() const {
        return int(std::count_if(calls.begin(), calls.end(),
                                 [](const auto& call) { return !call->finished; }));
    }

    // When set, every call answers this at once.
    std::optional<ReadingViewState> immediate;
    // Read when a call starts, so changing it leaves calls already in flight as they were.
    bool ignoresCancellation = false;
    QList<std::shared_ptr<Call>> calls;
    std::function<QCoro::Task<bool>()> reportAnswer = []() -> QCoro::Task<bool> { co_return true; };
    QList<SessionStateKey> reports;

private:
    static QCoro::Task<ReadingViewState> run(FetchDouble* self, SessionStateKey key,
                                             CancellationToken token) {
        auto call = std::make_shared<Call>();
        call->key = std::move(key);
        call->token = token;
        // Happens before the first suspension, so a test sees the call as soon as the fetch has
        // been started.
        self->calls.append(call);
        if (self->immediate)
            call->answer->deliverValue(*self->immediate);
        else if (!self->ignoresCancellation)
            token.onCancel(
                [answer = call->answer] { answer->deliverValue(ReadingWork::placeholder()); });
        // From here on the coroutine uses only the shared call and no longer touches the double.
        ReadingViewState state = co_await call->answer->value();
        call->finished = true;
        co_return state;
    }
};

// Notes the paths it is asked to open.
class PathOpeningDouble final : public ReadingPathOpening {
public:
    QCoro::Task<void> openReadingPath(QUuid, QString, std::optional<QString>, QString path,
                                      AppModelTaskScope) override {
        opened.append(path);
        co_return;
    }
    QStringList opened;
};

// Keeps the links handed to the desktop, in order, in the test's list.
class RecordedLinks final : public ExternalLinkOpening {
public:
    explicit RecordedLinks(QList<QUrl>& opened) : m_opened(opened) {}
    void openExternally(const QUrl& link) override { m_opened.append(link); }

private:
    // A reference, because the overlay's dependencies hold the opener while the test reads the
    // list; the list must outlive the opener.
    QList<QUrl>& m_opened;
};

} // namespace pelicarte::testing
