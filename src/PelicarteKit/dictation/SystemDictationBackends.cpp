/*
 * Supplies dictation with the machine's real microphone, recogniser, cloud service and battery
 * state. The two availability checks look for a default audio input and a recogniser model
 * directory, and the make functions build a new object on each call. The power reading alone is
 * asynchronous: it asks UPower over the system bus and hands the result to a callback.
 */
#include "PelicarteKit/dictation/SystemDictationBackends.h"

#include "DictationKit/audio/AudioCapture.h"
#include "DictationKit/cloud/CloudLiveDictationService.h"
#include "DictationKit/cloud/StreamClock.h"
#include "DictationKit/local/PocketsphinxRecognizer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMediaDevices>

namespace pelicarte {

bool SystemDictationBackends::microphoneAvailable() {
    return !QMediaDevices::defaultAudioInput().isNull();
}

bool SystemDictationBackends::recognizerAvailable() {
    return dictation::PocketsphinxRecognizer::modelDirectory().has_value();
}

std::unique_ptr<dictation::CaptureSource> SystemDictationBackends::makeCapture() {
    return std::make_unique<dictation::AudioCapture>();
}

std::unique_ptr<dictation::PocketsphinxRecognizer>
SystemDictationBackends::makeRecognizer(QStringList keyphrases) {
    return std::make_unique<dictation::PocketsphinxRecognizer>(std::move(keyphrases));
}

std::shared_ptr<dictation::LiveDictationBackend>
SystemDictationBackends::makeCloudBackend(const dictation::CloudDictationSession& session,
                                          std::shared_ptr<dictation::StreamClock> clock) {
    return std::make_shared<dictation::CloudLiveDictationService>(
        dictation::CloudLiveDictationService::endpointOf(session),
        dictation::CloudLiveDictationService::Environment{makeCapture(), std::move(clock)});
}

void SystemDictationBackends::readPower(QObject* context, std::function<void(Power)> answer) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.UPower", "/org/freedesktop/UPower/devices/DisplayDevice",
        "org.freedesktop.DBus.Properties", "GetAll");
    call << QStringLiteral("org.freedesktop.UPower.Device");
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, answer = std::move(answer)] {
                         watcher->deleteLater();
                         QDBusPendingReply<QVariantMap> reply = *watcher;
                         Power power;
                         // An error reply, as when UPower is not running, skips this block, and
                         // the caller still gets an answer, holding a default Power.
                         if (reply.isValid()) {
                             const uint state = reply.value().value("State").toUInt();
                             power.onBattery = state == 2 || state == 6;
                             const qint64 seconds = reply.value().value("TimeToEmpty").toLongLong();
                             // The time counts only on battery and above zero: 5400 seconds become
                             // 90 minutes, while 0 leaves minutesRemaining at its default.
                             if (power.onBattery && seconds > 0)
                                 power.minutesRemaining = double(seconds) / 60;
                         }
                         answer(power);
                     });
}

} // namespace pelicarte
