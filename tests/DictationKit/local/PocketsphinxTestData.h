#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

namespace dictation::testing {

inline const QString pocketsphinxTestData = QStringLiteral("/usr/share/pocketsphinx/test/data");

// 16 kHz mono 16-bit samples of a test recording (a WAV file loses its 44-byte header).
inline QByteArray testRecording(const QString& name) {
    QFile file(pocketsphinxTestData + '/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return name.endsWith(".wav") ? bytes.mid(44) : bytes;
}

inline QStringList librivoxRecordings() {
    QStringList names;
    for (const char* part : {"0870", "0880", "0890", "0920", "0930"})
        names << QStringLiteral("librivox/sense_and_sensibility_01_austen_64kb-%1.wav").arg(part);
    return names;
}

} // namespace dictation::testing
