#include "DictationKit/commands/DictationSpeechAnnouncer.h"

#include <QRegularExpression>

namespace dictation {

DictationSpeechAnnouncer::DictationSpeechAnnouncer(const QString& engine, QObject* parent)
    : QObject(parent),
      synthesizer_(engine.isEmpty() ? new QTextToSpeech(this) : new QTextToSpeech(engine, this)) {
    connect(synthesizer_, &QTextToSpeech::stateChanged, this, &DictationSpeechAnnouncer::speakNext);
}

void DictationSpeechAnnouncer::announce(const QString& text) {
    pending_ = sentences(text);
    // The cut text's audio output is taken down on the engine's thread: the new text waits for
    // its Ready, as a text handed over meanwhile races that teardown.
    cutting_ = synthesizer_->state() == QTextToSpeech::Speaking;
    synthesizer_->stop();
    if (!cutting_)
        sayNext();
}

void DictationSpeechAnnouncer::enqueue(const QString& text) {
    const bool idle = !saying_ && !advancing_;
    pending_ += sentences(text);
    if (idle)
        sayNext();
}

void DictationSpeechAnnouncer::stop() {
    pending_.clear();
    saying_ = false;
    cutting_ = false;
    synthesizer_->stop();
}

void DictationSpeechAnnouncer::sayNext() {
    started_ = false;
    advancing_ = false;
    saying_ = !pending_.isEmpty();
    if (saying_)
        synthesizer_->say(pending_.takeFirst());
}

bool DictationSpeechAnnouncer::isSpeaking() const {
    return synthesizer_->state() == QTextToSpeech::Speaking || advancing_ || cutting_;
}

QStringList DictationSpeechAnnouncer::sentences(const QString& text) {
    static const QRegularExpression afterSentenceEnd(QStringLiteral("(?<=[.!?])\\s+"));
    return text.trimmed().split(afterSentenceEnd, Qt::SkipEmptyParts);
}

void DictationSpeechAnnouncer::speakNext(QTextToSpeech::State state) {
    if (cutting_ && state != QTextToSpeech::Speaking) {
        cutting_ = false;
        advancing_ = true;
        QMetaObject::invokeMethod(this, &DictationSpeechAnnouncer::sayNext, Qt::QueuedConnection);
    } else if (state == QTextToSpeech::Speaking) {
        started_ = true;
    } else if (state == QTextToSpeech::Error) {
        pending_.clear();
        saying_ = false;
    } else if (state == QTextToSpeech::Ready && started_ && pending_.isEmpty()) {
        saying_ = false;
    } else if (state == QTextToSpeech::Ready && started_) {
        // The engine is still taking down the last sentence's audio output: a new sentence
        // started from inside its signal would race it.
        started_ = false;
        advancing_ = true;
        QMetaObject::invokeMethod(this, &DictationSpeechAnnouncer::sayNext, Qt::QueuedConnection);
    }
}

} // namespace dictation
