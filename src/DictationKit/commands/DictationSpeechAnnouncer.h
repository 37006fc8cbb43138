#pragma once

#include "DictationKit/commands/DictationSpeechAnnouncing.h"

#include <QObject>
#include <QStringList>
#include <QTextToSpeech>

namespace dictation {

// The system speech synthesiser. A text is spoken one sentence at a time: some engines fail on
// a text of several sentences while each sentence alone speaks. An error state is no speech.
class DictationSpeechAnnouncer : public QObject, public DictationSpeechAnnouncing {
    Q_OBJECT

public:
    // The default engine unless one is named.
    explicit DictationSpeechAnnouncer(const QString& engine = {}, QObject* parent = nullptr);

    void announce(const QString& text) override;
    bool isSpeaking() const override;
    // Speaks the text after whatever is still being said.
    void enqueue(const QString& text);
    // Cuts off what is being said and drops what waits.
    void stop();

    static QStringList sentences(const QString& text);

private:
    void sayNext();
    void speakNext(QTextToSpeech::State state);

    QTextToSpeech* synthesizer_;
    QStringList pending_;
    // The current sentence has begun: a Ready before that belongs to the one that was cut off.
    bool started_ = false;
    // Between two sentences of one text.
    bool advancing_ = false;
    // A sentence was handed over and has not finished yet.
    bool saying_ = false;
    // What was being said is being cut off; the new text follows once it is.
    bool cutting_ = false;
};

} // namespace dictation
