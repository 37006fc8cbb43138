/*
 * Writes a running meeting to a transcript file and an optional WAV file, and mirrors its progress
 * into the settings. start opens the files and stores the first state; the append calls then write
 * straight through unbuffered handles, and an utterance also refreshes the stored state. finalize
 * fills in the WAV sizes, closes the files and removes that state, so a state found later belongs
 * to a meeting that was not finalized. Append failures are logged and the meeting goes on, while
 * failures to open files or create folders are thrown.
 */
#include "DictationKit/meeting/MeetingRecorder.h"

#include "DictationKit/log/DictationDiagnosticLog.h"
#include "DictationKit/meeting/MeetingFileError.h"
#include "DictationKit/meeting/MeetingTranscriptFormatter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QtEndian>

namespace dictation {
namespace {

constexpr auto meetingFolderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr auto meetingFileMode = QFile::ReadOwner | QFile::WriteOwner;
// Must equal the length of what wavHeader builds, since openAudioFile subtracts it from the file
// size to count frames.
constexpr qint64 headerBytes = 44;

QTimeZone currentZone() {
    return QTimeZone::systemTimeZone();
}

void logAppendFailure(const QString& where, const QString& error) {
    DictationDiagnosticLog::log(
        QStringLiteral("meeting_append_failed"),
        {{QStringLiteral("where"), where}, {QStringLiteral("error"), error}});
}

// The file's folder with its missing parents, each made private.
void ensureParentDirectoryExists(const QString& path) {
    QStringList missing;
    // Climbs from the file's folder to the nearest existing one; prepending puts the outermost
    // missing folder first, the order mkdir needs. A root is its own parent, which ends the climb.
    for (QString folder = QFileInfo(path).absolutePath(); !QFileInfo(folder).isDir();) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    // A failed mkdir is accepted if the folder exists by then, for example because another process
    // made it in between.
    for (const QString& folder : missing)
        if (!QDir().mkdir(folder, meetingFolderMode) && !QDir(folder).exists())
            throw MeetingFileError(QStringLiteral("Could not create the folder %1").arg(folder));
}

// Opened for writing at its end, unbuffered; a new file is created private with its contents.
std::unique_ptr<QFile> openAtEnd(const QString& path, QIODevice::OpenMode mode,
                                 const QByteArray& newContents) {
    // NewOnly refuses a file that already exists, so its contents survive, and the mode is given
    // at creation so the file has no moment with wider permissions. The block closes this handle
    // before the file is opened again below.
    if (!QFileInfo::exists(path)) {
        QFile created(path);
        if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly, meetingFileMode))
            created.write(newContents);
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(mode | QIODevice::Unbuffered) || !file->seek(file->size()))
        throw MeetingFileError(
            QStringLiteral("Could not open %1: %2").arg(path, file->errorString()));
    return file;
}

// An error gives -1 and a partial write a smaller count, so both compare as failure.
bool writeAll(QFile& file, const QByteArray& bytes) {
    return file.write(bytes) == bytes.size();
}

// Lowest byte first whatever the host's byte order: 16000 (0x3E80) in 4 bytes becomes 80 3E 00 00.
void writeLittleEndian(QByteArray& bytes, quint32 value, int width) {
    for (int i = 0; i < width; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

} // namespace

MeetingRecorder::MeetingRecorder(QSettings& defaults, Clock now)
    : defaults_(defaults), now_(std::move(now)) {}

// Destroying the recorder closes the files but leaves the resume state stored; finalize is what
// removes it.
MeetingRecorder::~MeetingRecorder() = default;

void MeetingRecorder::start(const QString& transcriptPath, const std::optional<QString>& audioPath,
                            bool resuming) {
    // A second start needs a finalize in between; the check exists in debug builds only.
    Q_ASSERT(!state_);
    ensureParentDirectoryExists(transcriptPath);
    auto transcript = openAtEnd(transcriptPath, QIODevice::Append, {});
    const QDateTime t = now_();
    const QString opening = resuming ? MeetingTranscriptFormatter::resumeMarker(t, currentZone())
                                     : MeetingTranscriptFormatter::sessionHeader(t, currentZone());
    if (!writeAll(*transcript, opening.toUtf8()))
        throw MeetingFileError(QStringLiteral("Could not write %1: %2")
                                   .arg(transcriptPath, transcript->errorString()));
    // The handle is kept only once the opening text is written, so a failure up to here leaves the
    // recorder without a transcript.
    transcriptHandle_ = std::move(transcript);
    if (audioPath) {
        ensureParentDirectoryExists(*audioPath);
        audioHandle_ = openAudioFile(*audioPath);
    }
    state_ = MeetingRecordingState{transcriptPath, audioPath, t, t};
    persist(*state_);
}

std::unique_ptr<QFile> MeetingRecorder::openAudioFile(const QString& path) {
    // ReadWrite rather than Append, because finalize must seek back and overwrite the sizes in the
    // header; on POSIX systems an append handle writes at the end regardless of seeks.
    auto file = openAtEnd(path, QIODevice::ReadWrite, wavHeader(0));
    // Whatever an earlier run left stays, so the count covers it too: a header that counted only
    // this run's frames would end playback before the new audio does.
    const qint64 size = file->pos();
    // A 32044-byte file holds (32044 - 44) / 2 = 16000 frames, one second. The cap keeps the
    // subtraction in appendAudio from wrapping below zero.
    if (size > headerBytes)
        audioFramesWritten_ = quint32(std::min<qint64>((size - headerBytes) / 2, maxAudioFrames));
    return file;
}

void MeetingRecorder::appendUtterance(const QString& text) {
    if (!transcriptHandle_ || !state_)
        return;
    const QDateTime t = now_();
    const QString block = MeetingTranscriptFormatter::formatUtterance(text, t, currentZone());
    if (block.isEmpty())
        return;
    if (!writeAll(*transcriptHandle_, block.toUtf8())) {
        logAppendFailure(QStringLiteral("transcript"), transcriptHandle_->errorString());
        return;
    }
    // Touched only after a successful write, because MeetingResumePolicy measures staleness from
    // lastAppendAt. Audio and topic markers leave it unchanged.
    state_ = state_->touched(t);
    persist(*state_);
}

void MeetingRecorder::appendAudio(const QByteArray& data) {
    if (!audioHandle_)
        return;
    // Worked out in 64 bits, as an empty backup has room for 4,294,967,258 bytes, more than a
    // signed 32-bit number holds.
    const qint64 roomBytes = qint64(maxAudioFrames - audioFramesWritten_) * 2;
    if (data.size() <= roomBytes) {
        writeAudio(data);
        return;
    }
    // Fills the file up to the limit with the start of the chunk; the rest of it is dropped.
    if (roomBytes > 0)
        writeAudio(data.first(roomBytes));
    // Chunks keep arriving after the file is full, so the flag limits this to one event instead of
    // one per chunk.
    if (!audioLimitReported_) {
        audioLimitReported_ = true;
        logAppendFailure(QStringLiteral("audio"),
                         QStringLiteral("the audio backup is full (the WAV sizes are 32-bit)"));
    }
}

void MeetingRecorder::writeAudio(const QByteArray& data) {
    if (!writeAll(*audioHandle_, data)) {
        logAppendFailure(QStringLiteral("audio"), audioHandle_->errorString());
        return;
    }
    // Two bytes make one mono 16-bit frame. A failed write is not counted, so the total covers
    // only chunks reported as written whole.
    audioFramesWritten_ += quint32(data.size() / 2);
}

void MeetingRecorder::appendTopicMarker(const QString& topic) {
    if (!transcriptHandle_)
        return;
    const QString line = MeetingTranscriptFormatter::topicMarker(topic);
    if (!line.isEmpty() && !writeAll(*transcriptHandle_, line.toUtf8()))
        logAppendFailure(QStringLiteral("topic"), transcriptHandle_->errorString());
}

void MeetingRecorder::appendTopicMarker(const QString& topic, const QString& closedTranscriptPath) {
    const QString line = MeetingTranscriptFormatter::topicMarker(topic);
    // Append mode would create an absent file, so a transcript that was deleted or moved is
    // checked for first.
    if (line.isEmpty() || !QFileInfo::exists(closedTranscriptPath))
        return;
    QFile file(closedTranscriptPath);
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered) || !writeAll(file, line.toUtf8()))
        logAppendFailure(QStringLiteral("topic_closed"), file.errorString());
}

// Turns health reports into transcript lines at changes only: entering unavailable writes the
// outage line, and going from unavailable straight to a state other than reconnecting writes the
// recovery line. Repeated reports and other changes write nothing. Without an open transcript the
// tracker does not see the report.
std::optional<QString> MeetingRecorder::observeCloudHealth(bool gotTranscript, bool isReconnecting,
                                                           bool cloudFailed) {
    if (!transcriptHandle_)
        return std::nullopt;
    // Copied before observe so that the states before and after this report can be compared.
    const MeetingCloudHealth previous = cloudHealth_.health;
    const MeetingCloudHealth next =
        cloudHealth_.observe(gotTranscript, isReconnecting, cloudFailed);
    if (next == previous || next == MeetingCloudHealth::reconnecting)
        return std::nullopt;
    const QDateTime t = now_();
    QString line;
    if (next == MeetingCloudHealth::unavailable)
        line = MeetingTranscriptFormatter::cloudOutageMarker(t, currentZone());
    else if (previous == MeetingCloudHealth::unavailable)
        line = MeetingTranscriptFormatter::cloudRecoveredMarker(t, currentZone());
    else
        return std::nullopt;
    transcriptHandle_->write(line.toUtf8());
    return line;
}

// Also works when no audio or no transcript is open; the stored state is removed either way.
void MeetingRecorder::finalize() {
    transcriptHandle_.reset();
    if (audioHandle_) {
        const quint32 dataBytes = audioFramesWritten_ * 2;
        QByteArray size;
        writeLittleEndian(size, dataBytes + 36, 4);
        // Offset 4 holds the RIFF size, which is the data plus the 36 header bytes after that
        // field, and offset 40 the data size. For 16000 frames these are 32036 and 32000.
        if (audioHandle_->seek(4) && writeAll(*audioHandle_, size) && audioHandle_->seek(40)) {
            size.clear();
            writeLittleEndian(size, dataBytes, 4);
            writeAll(*audioHandle_, size);
        }
        audioHandle_.reset();
    }
    audioFramesWritten_ = 0;
    state_.reset();
    clearPersistedState(defaults_);
}

void MeetingRecorder::persist(const MeetingRecordingState& state) {
    defaults_.setValue(resumeStateDefaultsKey, state.encoded());
}

std::optional<MeetingRecordingState> MeetingRecorder::loadPersistedState(QSettings& defaults) {
    const QVariant stored = defaults.value(resumeStateDefaultsKey);
    // A value of another type under the key counts as no meeting, the same as an absent one.
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return MeetingRecordingState::decoded(stored.toByteArray());
}

void MeetingRecorder::clearPersistedState(QSettings& defaults) {
    defaults.remove(resumeStateDefaultsKey);
}

// Lays out the 44-byte header of uncompressed PCM with one data chunk. finalize overwrites two of
// its fields by offset, so fields must not move.
QByteArray MeetingRecorder::wavHeader(quint32 sampleFrames) {
    const quint32 dataBytes = sampleFrames * 2;
    QByteArray header;
    header.reserve(headerBytes);
    header.append("RIFF");
    writeLittleEndian(header, dataBytes + 36, 4);
    header.append("WAVEfmt ");
    writeLittleEndian(header, 16, 4);
    writeLittleEndian(header, 1, 2);
    writeLittleEndian(header, audioChannels, 2);
    writeLittleEndian(header, quint32(audioSampleRate), 4);
    // Bytes per second: 16000 frames * 1 channel * 2 bytes = 32000; the next field is the 2 bytes
    // of one frame.
    writeLittleEndian(header, quint32(audioSampleRate) * audioChannels * 2, 4);
    writeLittleEndian(header, audioChannels * 2, 2);
    writeLittleEndian(header, audioBitsPerSample, 2);
    header.append("data");
    writeLittleEndian(header, dataBytes, 4);
    return header;
}

} // namespace dictation
