#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

struct ps_decoder_s;

namespace dictation {

// One recogniser's decoding, on its worker thread: takes a pooled decoder at the first audio and
// hands it back when destroyed.
class PocketsphinxDecoding : public QObject {
    Q_OBJECT
public:
    explicit PocketsphinxDecoding(QStringList keyphrases);
    ~PocketsphinxDecoding() override;

    // A decoder from the pool, or a new one; nothing when the model cannot be loaded.
    static ps_decoder_s* acquireDecoder();
    static void releaseDecoder(ps_decoder_s* decoder);

    void append(const QByteArray& pcm);
    void endAudio();
    // Answers with marked(), after the transcripts of the audio decoded before it.
    void mark();

signals:
    void transcript(const QString& text, bool isFinal);
    void failed(const QString& description);
    void marked();

private:
    bool ensureDecoder();
    void endUtterance();
    QString runningTranscript() const;

    QStringList keyphrases_;
    ps_decoder_s* decoder_ = nullptr;
    bool failed_ = false;
    bool ended_ = false;
    bool inSpeech_ = false;
    QStringList finished_;
    QString current_;
};

} // namespace dictation
