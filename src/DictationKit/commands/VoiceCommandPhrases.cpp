/*
 * Builds the ordered list of phrases against which the end of an utterance is compared, from the
 * three phrase settings.
 */
#include "DictationKit/commands/VoiceCommandPhrases.h"

#include "DictationKit/text/TextTrimming.h"
#include "PelicarteCore/dictation/GraphemeText.h"

#include <algorithm>

namespace dictation {
namespace {

// A phrase that is blank after trimming is skipped, so an empty setting turns its command off.
void addPhrase(QList<VoiceCommandPhrases::Entry>& entries, QStringView phrase,
               VoiceCommandAction::Kind action) {
    const QString normalized = TextTrimming::trimHorizontal(phrase).toLower();
    if (!normalized.isEmpty())
        entries.append({normalized, action});
}

} // namespace

QList<VoiceCommandPhrases::Entry> VoiceCommandPhrases::entries() const {
    using Kind = VoiceCommandAction::Kind;
    QList<Entry> result;
    // "send, send it" gives two entries, "send" and "send it", with the same action.
    for (const QString& piece : pressReturn.split(u',', Qt::SkipEmptyParts))
        addPhrase(result, piece, Kind::pressReturn);
    addPhrase(result, deleteWord, Kind::deleteWord);
    addPhrase(result, deleteSentence, Kind::deleteSentence);
    // A matcher that stops at the first hit needs the longer phrase first: with both "word" and
    // "delete word" set, "word" would otherwise win.
    std::stable_sort(result.begin(), result.end(), [](const Entry& a, const Entry& b) {
        return pelicarte::GraphemeText::count(a.phrase) > pelicarte::GraphemeText::count(b.phrase);
    });
    return result;
}

} // namespace dictation
