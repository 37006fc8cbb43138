/*
 * Words a chat failure for the user, choosing the sentence by the error's kind.
 */
#include "PelicarteCore/dispatch/OpenAIChatError.h"

#include "PelicarteCore/status/ScreenText.h"

namespace pelicarte {

namespace {

constexpr qsizetype shownBodyCharacters = 200;

} // namespace

QString OpenAIChatError::description() const {
    // text() holds the reply body for badResponse and a message for decodingFailed and transport;
    // it is empty for missingAPIKey, which has a fixed sentence.
    switch (kind()) {
    case Kind::badResponse:
        // The body is appended after arg() has run, so a "%1" inside it is not taken for a
        // placeholder.
        return QStringLiteral("The AI gateway returned HTTP %1. ").arg(status().value_or(0)) +
               ScreenText::firstCharacters(text(), shownBodyCharacters).toString();
    case Kind::decodingFailed:
        return QStringLiteral("Could not parse the AI reply: ") + text();
    case Kind::transport:
        return QStringLiteral("Network problem talking to the AI gateway: ") + text();
    case Kind::missingAPIKey:
        return QStringLiteral("No Norvanta gateway key is saved. Sign in before using steering.");
    }
    return {};
}

} // namespace pelicarte
