/*
 * Turns PCM into transcripts with a pocketsphinx decoder borrowed from a pool shared by the whole
 * process. The first audio, or the end of audio, acquires a decoder, selects dictation or
 * keyphrase spotting and opens an utterance. Each silence after speech moves the finished words
 * aside and opens the next utterance, and the transcript joins both parts. One mutex guards the
 * pool and the stored search name, but is not held while a decoder loads.
 */
#include "DictationKit/local/PocketsphinxDecoding.h"

#include "DictationKit/backend/DictationError.h"
#include "DictationKit/local/PocketsphinxRecognizer.h"

#include <QTemporaryFile>

#include <pocketsphinx.h>

#include <mutex>
#include <string>
#include <vector>

namespace dictation {

namespace {

constexpr const char* spottingSearch = "spotting";
// Low enough to hear the phrase in a running sentence, high enough that ordinary speech is not
// taken for it.
constexpr const char* spottingThreshold = "/1e-20/";

std::mutex poolMutex;
// The language model's search, as the decoder names it when it loads.
std::string dictationSearch;
// The idle decoders, loaded once and reused; freed at exit, so none is left unowned.
struct DecoderPool {
    std::vector<ps_decoder_t*> idle;
    ~DecoderPool() {
        for (ps_decoder_t* decoder : idle)
            ps_free(decoder);
    }
};
// Callers must hold poolMutex while they use the returned list.
std::vector<ps_decoder_t*>& pool() {
    static DecoderPool decoders;
    return decoders.idle;
}

ps_decoder_t* loadDecoder() {
    const std::optional<QString> folder = PocketsphinxRecognizer::modelDirectory();
    if (!folder)
        return nullptr;
    const QByteArray hmm = (*folder + "/en-us/en-us").toLocal8Bit();
    const QByteArray lm = (*folder + "/en-us/en-us.lm.bin").toLocal8Bit();
    const QByteArray dict = (*folder + "/en-us/cmudict-en-us.dict").toLocal8Bit();
    cmd_ln_t* config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(),
                    "-dict", dict.constData(), "-logfn", "/dev/null", nullptr);
    if (!config)
        return nullptr;
    ps_decoder_t* decoder = ps_init(config);
    // ps_init keeps its own reference to the configuration, so this one is released whether or not
    // the decoder loaded.
    cmd_ln_free_r(config);
    if (decoder) {
        std::lock_guard lock(poolMutex);
        // Read while the language model is still the active search. A pooled decoder may come back
        // set to spotting, and this name is what switches it to dictation again.
        dictationSearch = ps_get_search(decoder);
    }
    return decoder;
}

// The keyphrase search reads its phrases from a file, one a line with its threshold.
bool selectSpotting(ps_decoder_t* decoder, const QStringList& keyphrases) {
    QTemporaryFile file;
    if (!file.open())
        return false;
    // The phrase "Hey There" becomes the line "hey there /1e-20/".
    for (const QString& phrase : keyphrases)
        file.write(phrase.toLower().toUtf8() + ' ' + spottingThreshold + '\n');
    // The decoder opens the file by name, so buffered lines must reach it first. The file is
    // deleted when this function returns, after both calls have run.
    file.flush();
    return ps_set_kws(decoder, spottingSearch, file.fileName().toLocal8Bit().constData()) == 0 &&
           ps_set_search(decoder, spottingSearch) == 0;
}

bool selectDictation(ps_decoder_t* decoder) {
    std::string name;
    {
        std::lock_guard lock(poolMutex);
        name = dictationSearch;
    }
    return ps_set_search(decoder, name.c_str()) == 0;
}

} // namespace

PocketsphinxDecoding::PocketsphinxDecoding(QStringList keyphrases)
    : keyphrases_(std::move(keyphrases)) {}

PocketsphinxDecoding::~PocketsphinxDecoding() {
    if (!decoder_)
        return;
    // An utterance is open from ensureDecoder() until endAudio(). It must be closed before the
    // decoder is pooled, since the next user has to select a search and start its own.
    if (!ended_)
        ps_end_utt(decoder_);
    releaseDecoder(decoder_);
}

ps_decoder_s* PocketsphinxDecoding::acquireDecoder() {
    {
        // The lock covers only the look into the pool. Loading happens after it is released, so
        // other threads can still take or return decoders meanwhile.
        std::lock_guard lock(poolMutex);
        if (!pool().empty()) {
            ps_decoder_t* decoder = pool().back();
            pool().pop_back();
            return decoder;
        }
    }
    return loadDecoder();
}

void PocketsphinxDecoding::releaseDecoder(ps_decoder_s* decoder) {
    std::lock_guard lock(poolMutex);
    pool().push_back(decoder);
}

bool PocketsphinxDecoding::ensureDecoder() {
    // A failure is remembered: it is signalled once, and later audio is dropped without another
    // attempt to load.
    if (decoder_ || failed_)
        return decoder_ != nullptr;
    decoder_ = acquireDecoder();
    const bool searchSet =
        decoder_ &&
        (keyphrases_.isEmpty() ? selectDictation(decoder_) : selectSpotting(decoder_, keyphrases_));
    if (!searchSet || ps_start_utt(decoder_) != 0) {
        // A decoder that loaded but could not be set up still goes back to the pool. Clearing the
        // pointer keeps the destructor from returning it a second time.
        if (decoder_)
            releaseDecoder(decoder_);
        decoder_ = nullptr;
        failed_ = true;
        emit failed(errorDescription(DictationError::localRecognitionUnavailable));
        return false;
    }
    return true;
}

void PocketsphinxDecoding::append(const QByteArray& pcm) {
    if (ended_ || !ensureDecoder())
        return;
    // The length is in samples, so 640 bytes are passed as 320. The two flags ask for the search
    // to run now and say that more audio of this utterance may follow.
    ps_process_raw(decoder_, reinterpret_cast<const int16*>(pcm.constData()),
                   size_t(pcm.size() / 2), FALSE, FALSE);
    // Compared with the state after the previous piece: only a change from speech to silence ends
    // an utterance, so silence before the first word does not.
    const bool inSpeech = ps_get_in_speech(decoder_) != 0;
    // The decoder's own speech detection heard silence: that utterance is done.
    if (inSpeech_ && !inSpeech) {
        endUtterance();
        ps_start_utt(decoder_);
    } else {
        const char* hypothesis = ps_get_hyp(decoder_, nullptr);
        current_ = hypothesis ? QString::fromUtf8(hypothesis).trimmed() : QString();
    }
    inSpeech_ = inSpeech;
    emit transcript(runningTranscript(), false);
}

void PocketsphinxDecoding::endAudio() {
    // With no audio before it, this still acquires a decoder, so the caller gets either a final
    // transcript or a failure.
    if (ended_ || !ensureDecoder())
        return;
    endUtterance();
    ended_ = true;
    emit transcript(runningTranscript(), true);
}

void PocketsphinxDecoding::mark() {
    // Needs no decoder and answers even after a failure or the end. Its place after earlier
    // transcripts comes from the worker's event queue.
    emit marked();
}

void PocketsphinxDecoding::endUtterance() {
    // Ending comes first because it completes the search, and the hypothesis read next is the
    // final one. No new utterance is opened here; append() does that, while endAudio() leaves it
    // closed.
    ps_end_utt(decoder_);
    const char* hypothesis = ps_get_hyp(decoder_, nullptr);
    const QString text = hypothesis ? QString::fromUtf8(hypothesis).trimmed() : QString();
    if (!text.isEmpty())
        finished_.append(text);
    current_.clear();
}

QString PocketsphinxDecoding::runningTranscript() const {
    // With "hello there" finished and "how are" current, the result is "hello there how are".
    QStringList parts = finished_;
    if (!current_.isEmpty())
        parts.append(current_);
    return parts.join(u' ');
}

} // namespace dictation
