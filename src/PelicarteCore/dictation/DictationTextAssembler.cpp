/*
 * Trims a copy when the text is requested, so latest keeps the transcript as received.
 */
#include "PelicarteCore/dictation/DictationTextAssembler.h"

namespace pelicarte {

std::optional<QString> DictationTextAssembler::textToSend() const {
    QString trimmed = latest.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace pelicarte
