#pragma once

#include "PelicarteCore/reading/ReadingTodo.h"
#include "PelicarteCore/reading/ReadingViewContent.h"
#include "PelicarteCore/status/AwaitingPrompt.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>
#include <variant>

namespace pelicarte {

// A cheap comparable digest of a reading view state. The signature is seeded per run: compare it
// only with fingerprints of the same run, never store or send it.
struct ReadingRenderFingerprint {
    struct Messages {
        qint64 count = 0;
        std::optional<qint64> lastMessageID;
        std::optional<QDateTime> lastMessageTimestamp;
        qint64 totalContentBytes = 0;
        quint64 contentSignature = 0;
        bool truncated = false;
        bool operator==(const Messages&) const = default;
    };
    // Every content other than messages, whole.
    struct Other {
        ReadingViewContent content;
        bool operator==(const Other&) const = default;
    };
    using ContentPart = std::variant<Messages, Other>;

    ContentPart content;
    bool isWorking = false;
    std::optional<SessionStatus::AwaitingPrompt> prompt;
    QList<ReadingTodo> todos;
    QStringList queuedMessages;
    qint64 transcriptRecordCount = 0;
    qint64 undisplayedRecordCount = 0;
    bool resolvedByNewestFallback = false;
    bool resolvedByAmbiguousCwd = false;

    bool operator==(const ReadingRenderFingerprint&) const = default;

    static Messages messagesPart(const ReadingViewContent::Messages& content);
};

} // namespace pelicarte
