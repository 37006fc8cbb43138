#include "PelicarteCore/dictation/CloudDictationAssembler.h"

#include "PelicarteCore/dictation/GraphemeText.h"

namespace pelicarte {
namespace {

// A revision begins with the previous final, or shares more than four characters with it,
// both ignoring case.
bool revisesPreviousFinal(const QString& final, const QString& previous) {
    if (previous.isEmpty())
        return false;
    const QString lowerFinal = final.toLower();
    const QString lowerPrevious = previous.toLower();
    if (lowerFinal.startsWith(lowerPrevious))
        return true;
    const qsizetype shared = GraphemeText::commonPrefixOffset(lowerFinal, lowerPrevious);
    return GraphemeText::count(QStringView(lowerFinal).first(shared)) > 4;
}

} // namespace

void CloudDictationAssembler::ingestFinal(const QString& final) {
    if (final == lastFinalText)
        return;
    if (revisesPreviousFinal(final, lastFinalText)) {
        // text ends with the previous final, so its tail after the shared prefix is what goes.
        const qsizetype shared = GraphemeText::commonPrefixOffset(final, lastFinalText);
        text.chop(lastFinalText.size() - shared);
        text.append(QStringView(final).sliced(shared));
    } else {
        if (!text.isEmpty())
            text.append(u' ');
        text.append(final);
    }
    lastFinalText = final;
}

void CloudDictationAssembler::reset() {
    text.clear();
    lastFinalText.clear();
}

} // namespace pelicarte
