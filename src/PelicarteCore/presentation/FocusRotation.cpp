/*
 * Builds the order in one pass over the ranked keys, which drops some and splits the others into a
 * front and a back list. Hides and skips lapse by themselves once the fingerprint changes, snoozes
 * once their time is reached.
 */
#include "PelicarteCore/presentation/FocusRotation.h"

#include <algorithm>

namespace pelicarte::FocusRotation {

namespace {

// A mark that holds only while the session's fingerprint still equals the marked one.
bool unchangedSince(const QHash<QString, qint64>& marked, const QString& key,
                    const Inputs& inputs) {
    // A key without a current fingerprint counts as changed, so its hide or skip mark has no
    // effect.
    const auto mark = marked.constFind(key);
    const auto current = inputs.currentFingerprint.constFind(key);
    return mark != marked.cend() && current != inputs.currentFingerprint.cend() &&
           *mark == *current;
}

bool isSnoozed(const QString& key, const Inputs& inputs) {
    const auto until = inputs.snoozedUntil.constFind(key);
    // The end is exclusive: at exactly that time the session is offered again.
    return until != inputs.snoozedUntil.cend() && inputs.now < *until;
}

} // namespace

QStringList order(const Inputs& inputs) {
    QStringList front;
    QStringList back;
    for (const QString& key : inputs.orderedKeys) {
        if (isSnoozed(key, inputs) ||
            unchangedSince(inputs.hiddenUntilChangedFingerprint, key, inputs))
            continue;
        const bool skipped = inputs.skipSequence.contains(key) &&
                             unchangedSince(inputs.skipFingerprint, key, inputs);
        (skipped ? back : front).append(key);
    }
    // Skip numbers 7 for a and 4 for b give b, a.
    std::stable_sort(back.begin(), back.end(), [&inputs](const QString& a, const QString& b) {
        return inputs.skipSequence.value(a) < inputs.skipSequence.value(b);
    });
    return front + back;
}

} // namespace pelicarte::FocusRotation
