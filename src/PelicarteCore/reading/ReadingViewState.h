#pragma once

#include "PelicarteCore/reading/ReadingRenderFingerprint.h"
#include "PelicarteCore/reading/ReadingTodo.h"
#include "PelicarteCore/reading/ReadingViewContent.h"
#include "PelicarteCore/status/AwaitingPrompt.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace pelicarte {

// The result of one refresh of the readable view.
struct ReadingViewState {
    ReadingViewContent content;
    bool isWorking = false;
    std::optional<SessionStatus::AwaitingPrompt> prompt;
    QList<ReadingTodo> todos;
    QStringList queuedMessages; // queued by the user while the agent works
    qint64 transcriptRecordCount = 0;
    qint64 undisplayedRecordCount = 0;
    // Found only as the agent's newest transcript, not by exact path or working directory.
    bool resolvedByNewestFallback = false;
    // Matched by working directory while several transcripts matched.
    bool resolvedByAmbiguousCwd = false;

    bool operator==(const ReadingViewState&) const = default;

    ReadingRenderFingerprint renderFingerprint() const;
};

} // namespace pelicarte
