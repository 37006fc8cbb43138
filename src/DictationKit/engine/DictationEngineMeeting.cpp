// Meeting mode: the recorder, the transcript text of the meeting and its topic summaries.
#include "DictationKit/engine/DictationEngine.h"

#include "DictationKit/engine/MeetingTopicSummarizing.h"
#include "DictationKit/log/DictationDiagnosticLog.h"
#include "DictationKit/meeting/MeetingRecorder.h"
#include "DictationKit/meeting/MeetingTopicFormatter.h"
#include "DictationKit/meeting/MeetingTranscriptStripper.h"
#include "DictationKit/text/TranscriptCleanup.h"

#include "PelicarteCore/dictation/GraphemeText.h"

#include <QFileInfo>

namespace dictation {

namespace {

// The log gets the name without the folders that lead to it.
QString fileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

QString describe(std::exception_ptr failure) {
    try {
        // The pointer must hold an exception; the caller passes the one it is handling.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

void DictationEngine::startMeetingRecording(const QString& transcriptPath,
                                            const std::optional<QString>& audioPath,
                                            bool resuming) {
    // A second meeting is refused before anything is changed, so the running one keeps its
    // recorder and its transcript.
    if (meetingRecorder_)
        throw DictationError::audioFormatUnavailable;
    meetingDefaults_ = env_.makeMeetingDefaults();
    // The recorder is started while still a local. If start throws, meetingRecorder_ stays empty
    // and chunks are not routed to a recorder that never began.
    auto recorder = std::make_unique<MeetingRecorder>(*meetingDefaults_, [this] { return now(); });
    recorder->start(transcriptPath, audioPath, resuming);
    meetingRecorder_ = std::move(recorder);
    publish(isMeetingRecording_, true, &DictationEngine::isMeetingRecordingChanged);
    // A summary still under way from an earlier meeting carries the old token and is dropped when
    // it returns.
    ++meetingSummaryToken_;
    // Cleared when resuming as well, so summaries cover the speech since this start and not the
    // text already in the file.
    meetingTranscriptSoFar_.clear();
    meetingSummaryGate_ = MeetingSummaryGate();
    publish(meetingTopic_, std::optional<QString>(), &DictationEngine::meetingTopicChanged);
    DictationDiagnosticLog::log(QStringLiteral("meeting_started"),
                                {{"transcript", fileNameOf(transcriptPath)},
                                 {"audio", audioPath ? fileNameOf(*audioPath) : QString()},
                                 {"resuming", resuming}});
    // Dictation that is already running simply carries on, with its chunks now going to the
    // meeting.
    if (!isRecording_)
        startRecording(DictationTrigger::menu);
}

void DictationEngine::stopMeetingRecording() {
    if (!meetingRecorder_)
        return;
    // The final summary is requested while the recorder still exists, because the transcript path
    // is read from it. The answer may come after the recorder is gone, so the path travels with
    // the request.
    maybeSummarizeMeetingTopic(true, meetingTranscriptPath());
    meetingRecorder_->finalize();
    meetingRecorder_.reset();
    publish(isMeetingRecording_, false, &DictationEngine::isMeetingRecordingChanged);
    DictationDiagnosticLog::log(QStringLiteral("meeting_stopped"));
    if (isRecording_)
        stopRecording();
}

std::optional<QString> DictationEngine::meetingTranscriptPath() const {
    if (!meetingRecorder_ || !meetingRecorder_->state())
        return std::nullopt;
    return meetingRecorder_->state()->transcriptPath;
}

void DictationEngine::maybeSummarizeMeetingTopic(bool isFinal,
                                                 const std::optional<QString>& transcriptPath) {
    // The gate is given the length after stripping and capping, the same text that would be sent.
    const QString capped = MeetingTranscriptStripper::capForSummary(
        MeetingTranscriptStripper::strip(meetingTranscriptSoFar_),
        MeetingTranscriptStripper::maxCharsToSummarize);
    const QDateTime at = now();
    if (!meetingSummaryGate_.shouldSummarize(pelicarte::GraphemeText::count(capped), at, isFinal))
        return;
    // Without a summarizer the gate is not marked, so this attempt does not count as a summary
    // made.
    const auto summarizer = meetingTopicSummarizerProvider();
    if (!summarizer)
        return;
    // A final request replaces every request still running.
    if (isFinal)
        ++meetingSummaryToken_;
    // The token has to be raised before the request starts, since the request takes its copy on
    // entry. Otherwise the final request would discard its own answer.
    meetingSummaryGate_ = meetingSummaryGate_.marked(at);
    requestMeetingTopic(summarizer, capped, isFinal, transcriptPath);
}

QCoro::Task<void>
DictationEngine::requestMeetingTopic(std::shared_ptr<MeetingTopicSummarizing> summarizer,
                                     QString transcript, bool isFinal,
                                     std::optional<QString> transcriptPath) {
    const QPointer<DictationEngine> self(this);
    // Taken before the wait. Requests that are not final share a token, so one does not cancel
    // another; a final one or a new meeting does.
    const quint64 token = meetingSummaryToken_;
    std::optional<QString> raw;
    try {
        raw = co_await summarizer->summarizeTopic(std::move(transcript));
    } catch (...) {
        // A failure leaves the current topic in place and touches no members, as the engine may be
        // gone by now.
        DictationDiagnosticLog::log(
            QStringLiteral("meeting_topic_failed"),
            {{"error", describe(std::current_exception())}, {"final", isFinal}});
        co_return;
    }
    const auto topic = raw ? MeetingTopicFormatter::clean(*raw) : std::nullopt;
    // The pointer is tested ahead of the token, because reading the token needs a living engine.
    if (!topic || !self || meetingSummaryToken_ != token)
        co_return;
    applyMeetingTopic(*topic, isFinal, transcriptPath);
}

void DictationEngine::applyMeetingTopic(const QString& topic, bool isFinal,
                                        const std::optional<QString>& transcriptPath) {
    publish(meetingTopic_, std::optional<QString>(topic), &DictationEngine::meetingTopicChanged);
    DictationDiagnosticLog::log(QStringLiteral("meeting_topic"),
                                {{"topic", topic}, {"final", isFinal}});
    if (!transcriptPath)
        return;
    // While the same meeting runs, the marker goes through its recorder. Once it has stopped, or
    // another has begun on a different file, the paths differ and the marker is added by path.
    // Equal paths also prove that the recorder exists.
    if (meetingTranscriptPath() == transcriptPath)
        meetingRecorder_->appendTopicMarker(topic);
    else
        MeetingRecorder::appendTopicMarker(topic, *transcriptPath);
}

void DictationEngine::handleMeetingChunk(const LiveTranscriptChunk& chunk) {
    // Text is stored at the end of an utterance alone, so earlier versions of the same words do
    // not enter the transcript. A final before that point merely updates the status.
    if (!chunk.speechFinal) {
        if (chunk.isFinal)
            setStatus(QStringLiteral("Listening — ") + chunk.text + QStringLiteral("…"));
        return;
    }
    const QString cleaned = TranscriptCleanup::clean(chunk.text);
    // Cleanup may leave nothing, and then neither the file nor the summary text gets an empty
    // entry.
    if (cleaned.isEmpty()) {
        setStatus(QStringLiteral("Listening for the meeting…"));
        return;
    }
    // The caller has checked that a recorder exists.
    meetingRecorder_->appendUtterance(cleaned);
    // Utterances are joined by one space, with none before the first: “hello” and then “next
    // point” give “hello next point”.
    if (!meetingTranscriptSoFar_.isEmpty())
        meetingTranscriptSoFar_ += u' ';
    meetingTranscriptSoFar_ += cleaned;
    setStatus(QStringLiteral("Meeting transcript updated."));
}

} // namespace dictation
