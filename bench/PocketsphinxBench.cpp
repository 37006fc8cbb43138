// On-device recognition speed: the packaged test recordings (about 28 s of speech) decoded in
// pieces of 1024 samples with a partial hypothesis after each, and the load of one decoder.
// The real-time factor (decode time over audio time) should stay under 0.5; a load under 1.5 s.
#include "DictationKit/local/PocketsphinxDecoding.h"
#include "DictationKit/local/PocketsphinxRecognizer.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const QString data = QStringLiteral("/usr/share/pocketsphinx/test/data/");

QList<QByteArray> recordings() {
    QList<QByteArray> all;
    QStringList names{"goforward.raw", "numbers.raw", "something.raw"};
    for (const char* part : {"0870", "0880", "0890", "0920", "0930"})
        names << QStringLiteral("librivox/sense_and_sensibility_01_austen_64kb-%1.wav").arg(part);
    for (const QString& name : names) {
        QFile file(data + name);
        if (file.open(QIODevice::ReadOnly))
            all << (name.endsWith(".wav") ? file.readAll().mid(44) : file.readAll());
    }
    return all;
}

void BM_DecodeTestRecordings(benchmark::State& state) {
    const QList<QByteArray> audio = recordings();
    qint64 samples = 0;
    for (const QByteArray& pcm : audio)
        samples += pcm.size() / 2;
    // Warm the pool so the load is not counted.
    dictation::PocketsphinxDecoding::releaseDecoder(
        dictation::PocketsphinxDecoding::acquireDecoder());
    for (auto _ : state) {
        for (const QByteArray& pcm : audio) {
            dictation::PocketsphinxDecoding decoding({});
            for (qsizetype at = 0; at < pcm.size(); at += 2048)
                decoding.append(pcm.mid(at, 2048));
            decoding.endAudio();
        }
    }
    state.counters["audio_s"] = double(samples) / dictation::PocketsphinxRecognizer::sampleRate;
    state.counters["rtf"] = benchmark::Counter(
        double(samples) / dictation::PocketsphinxRecognizer::sampleRate * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecodeTestRecordings)->Unit(benchmark::kMillisecond)->Iterations(2);

// Each acquisition finds the pool empty (the earlier decoders are still held) and loads anew.
void BM_LoadDecoder(benchmark::State& state) {
    // The one decoder the decoding benchmark left in the pool.
    std::vector<ps_decoder_s*> held{dictation::PocketsphinxDecoding::acquireDecoder()};
    for (auto _ : state)
        held.push_back(dictation::PocketsphinxDecoding::acquireDecoder());
    for (ps_decoder_s* decoder : held)
        dictation::PocketsphinxDecoding::releaseDecoder(decoder);
}
BENCHMARK(BM_LoadDecoder)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
