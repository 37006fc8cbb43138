/*
 * Gives the owner's thread a recogniser whose work runs on a thread of its own. The first call to
 * append(), endAudio() or mark() creates the thread and the decoding object; each call is then
 * queued there in order, and the answers return as queued signals. Destruction only asks the
 * thread to quit and leaves it in a list that is waited on when the application ends.
 */
#include "DictationKit/local/PocketsphinxRecognizer.h"

#include "DictationKit/local/PocketsphinxDecoding.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QThread>

namespace dictation {
namespace {

// Decoding threads told to end but perhaps still loading their decoder. The application waits
// for them as it goes: a thread that handled an event after that would find no application.
QList<QPointer<QThread>>& endingThreads() {
    static QList<QPointer<QThread>> threads;
    return threads;
}

void awaitEndingThreads() {
    // A thread that has already been deleted has left a null pointer here and is skipped.
    for (const QPointer<QThread>& thread : std::as_const(endingThreads())) {
        if (thread)
            thread->wait();
    }
    endingThreads().clear();
}

void keepUntilTheApplicationGoes(QThread* thread) {
    // The static makes the exit routine register once, however many recognisers are destroyed. The
    // list has no lock, so recognisers must be destroyed on one thread.
    static const bool awaited = (qAddPostRoutine(awaitEndingThreads), true);
    Q_UNUSED(awaited);
    QList<QPointer<QThread>>& threads = endingThreads();
    threads.removeIf([](const QPointer<QThread>& ended) { return ended.isNull(); });
    threads.append(thread);
}

} // namespace

std::optional<QString> PocketsphinxRecognizer::modelDirectory() {
    const QString folder = QStringLiteral(POCKETSPHINX_MODEL_DIR);
    // These are the three paths the decoder loads; if one is absent, the model counts as not
    // installed.
    for (const char* part : {"/en-us/en-us", "/en-us/en-us.lm.bin", "/en-us/cmudict-en-us.dict"})
        if (!QFileInfo::exists(folder + QLatin1String(part)))
            return std::nullopt;
    return folder;
}

PocketsphinxRecognizer::PocketsphinxRecognizer(QStringList keyphrases, QObject* parent)
    : QObject(parent), keyphrases_(std::move(keyphrases)) {}

PocketsphinxRecognizer::~PocketsphinxRecognizer() {
    if (!thread_)
        return;
    // The decoding ends with its thread, never blocking this one on a decoder still loading.
    QObject::disconnect(decoding_, nullptr, this, nullptr);
    thread_->quit();
    keepUntilTheApplicationGoes(thread_);
}

void PocketsphinxRecognizer::append(const QByteArray& pcm) {
    post([pcm](PocketsphinxDecoding& decoding) { decoding.append(pcm); });
}

void PocketsphinxRecognizer::endAudio() {
    post([](PocketsphinxDecoding& decoding) { decoding.endAudio(); });
}

void PocketsphinxRecognizer::mark() {
    post([](PocketsphinxDecoding& decoding) { decoding.mark(); });
}

void PocketsphinxRecognizer::post(std::function<void(PocketsphinxDecoding&)> work) {
    if (!thread_) {
        auto* thread = new QThread;
        // Created without a parent, since Qt does not move an object that has one to another
        // thread.
        decoding_ = new PocketsphinxDecoding(keyphrases_);
        decoding_->moveToThread(thread);
        connect(decoding_, &PocketsphinxDecoding::transcript, this,
                &PocketsphinxRecognizer::transcript);
        connect(decoding_, &PocketsphinxDecoding::failed, this, &PocketsphinxRecognizer::failed);
        connect(decoding_, &PocketsphinxDecoding::marked, this, &PocketsphinxRecognizer::marked);
        // The decoding is deleted as its thread finishes, and its destructor returns the decoder
        // to the pool.
        connect(thread, &QThread::finished, decoding_, &QObject::deleteLater);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
        thread_ = thread;
    }
    // Queued even for the first call, so the owner never waits for decoding. The decoding is also
    // the call's context, so Qt discards calls still pending when it is deleted.
    QMetaObject::invokeMethod(
        decoding_, [decoding = decoding_, work = std::move(work)] { work(*decoding); },
        Qt::QueuedConnection);
}

} // namespace dictation
