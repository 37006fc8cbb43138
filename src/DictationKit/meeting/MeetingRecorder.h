#pragma once

#include "DictationKit/meeting/MeetingCloudHealthTracker.h"
#include "DictationKit/meeting/MeetingRecordingState.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace dictation {

// One meeting's markdown transcript and WAV audio backup. Every append goes to the file at once,
// so both are whole up to the last call if the process dies; while the meeting runs, the settings
// hold its resume state. The files are private (0600), and so are the folders it creates (0700).
// Failures of appends become "meeting_append_failed" events; start throws MeetingFileError.
class MeetingRecorder {
public:
    using Clock = std::function<QDateTime()>;

    static inline const QString resumeStateDefaultsKey =
        QStringLiteral("com.norvanta.dictation.meetingResumeState");
    static constexpr double audioSampleRate = 16000.0;
    static constexpr quint32 audioBitsPerSample = 16;
    static constexpr quint32 audioChannels = 1;
    // The most frames a WAV header can describe: data size plus 36 must fit in 32 bits.
    static constexpr quint32 maxAudioFrames = 2'147'483'629;

    explicit MeetingRecorder(QSettings& defaults, Clock now = &QDateTime::currentDateTimeUtc);
    ~MeetingRecorder();
    MeetingRecorder(const MeetingRecorder&) = delete;
    MeetingRecorder& operator=(const MeetingRecorder&) = delete;

    // Writes the header, or the resume line when resuming, and opens the audio backup; the frame
    // count of an existing backup comes from its size.
    void start(const QString& transcriptPath, const std::optional<QString>& audioPath,
               bool resuming);
    void appendUtterance(const QString& text);
    // 16-bit little-endian mono PCM at 16 kHz, written as it comes.
    void appendAudio(const QByteArray& data);
    void appendTopicMarker(const QString& topic);
    // For a topic that arrives after the meeting's files were closed; nothing if the file is gone.
    static void appendTopicMarker(const QString& topic, const QString& closedTranscriptPath);
    // The marker line written for this report, if any.
    std::optional<QString> observeCloudHealth(bool gotTranscript, bool isReconnecting,
                                              bool cloudFailed);
    // Closes both files with the WAV sizes written, and forgets the resume state.
    void finalize();

    const std::optional<MeetingRecordingState>& state() const { return state_; }
    quint32 audioFramesWritten() const { return audioFramesWritten_; }

    static std::optional<MeetingRecordingState> loadPersistedState(QSettings& defaults);
    static void clearPersistedState(QSettings& defaults);
    static QByteArray wavHeader(quint32 sampleFrames);

private:
    std::unique_ptr<QFile> openAudioFile(const QString& path);
    void persist(const MeetingRecordingState& state);
    void writeAudio(const QByteArray& data);

    std::unique_ptr<QFile> transcriptHandle_;
    std::unique_ptr<QFile> audioHandle_;
    quint32 audioFramesWritten_ = 0;
    bool audioLimitReported_ = false;
    std::optional<MeetingRecordingState> state_;
    QSettings& defaults_;
    Clock now_;
    MeetingCloudHealthTracker cloudHealth_;
};

} // namespace dictation
