#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class QThread;

namespace dictation {

class PocketsphinxDecoding;

// Speech to text on this computer with pocketsphinx and the packaged US English model, which
// serves every locale. Audio (16 kHz mono signed 16-bit PCM) is decoded on a worker thread; after
// each piece the running transcript comes back: the utterances the decoder's own speech
// detection has ended, then the current hypothesis, without punctuation. Only endAudio() makes a
// result final. With keyphrases the decoder spots those phrases only and the transcript is what
// it spotted. Decoders take most of a second to load, so they are pooled across recognisers.
// Signals arrive on the owner's thread.
class PocketsphinxRecognizer : public QObject {
    Q_OBJECT
public:
    static constexpr int sampleRate = 16000;

    // The model folder when the model is installed.
    static std::optional<QString> modelDirectory();

    explicit PocketsphinxRecognizer(QStringList keyphrases = {}, QObject* parent = nullptr);
    // Abandons the decoding; the decoder goes back to the pool.
    ~PocketsphinxRecognizer() override;

    virtual void append(const QByteArray& pcm);
    virtual void endAudio();
    // Asks for marked() once the audio appended so far is decoded and its transcripts have come.
    virtual void mark();

signals:
    void transcript(const QString& text, bool isFinal);
    void failed(const QString& description);
    void marked();

private:
    void post(std::function<void(PocketsphinxDecoding&)> work);

    QStringList keyphrases_;
    QPointer<QThread> thread_;
    PocketsphinxDecoding* decoding_ = nullptr;
};

} // namespace dictation
