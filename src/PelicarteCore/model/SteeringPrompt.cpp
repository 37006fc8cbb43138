/*
 * Supplies the built-in steering prompt and converts prompts to and from JSON. The built-in one is
 * an ordinary value marked by isBuiltIn, so it is written and read through the same two methods as
 * the rest.
 */
#include "PelicarteCore/model/SteeringPrompt.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

const SteeringPrompt& SteeringPrompt::seedBuiltIn() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The id is a constant rather than a fresh one, which makes it the same entry in every run.
    // The closing pair of values sets allowsAutoSubmit and isBuiltIn.
    static const SteeringPrompt prompt{
        QUuid(QStringLiteral("00000000-0000-0000-0000-000000000001")),
        QStringLiteral("Keep moving when confident"),
        QStringLiteral(
            "You are quietly steering a terminal session that is running an AI coding assistant "
            "(Claude Code, OpenAI Codex, Google Gemini, or a plain shell). The user is busy with "
            "other windows. Look at the most recent on-screen text and decide what (if anything) "
            "the user would most likely type next to move the session's work forward.\n\n"
            "Be conservative. Default to doing nothing. Only suggest text when there is a clear "
            "next step the user would reasonably take. Only auto-submit when you are highly "
            "confident the suggestion furthers the session's mission and will not waste effort or "
            "confuse the assistant. If the assistant is asking a question whose answer is not "
            "obvious from the visible context, suggest rather than submit."),
        true, true};
    return prompt;
}

QJsonObject SteeringPrompt::toJson() const {
    return {{QStringLiteral("id"), json::uuidText(id)},
            {QStringLiteral("label"), label},
            {QStringLiteral("body"), body},
            {QStringLiteral("allowsAutoSubmit"), allowsAutoSubmit},
            {QStringLiteral("isBuiltIn"), isBuiltIn}};
}

SteeringPrompt SteeringPrompt::fromJson(const QJsonObject& object) {
    // Filled by position: label and body share a type, as do the two flags, so a swapped pair
    // would compile unnoticed.
    return {json::uuid(object, u"id"), json::string(object, u"label"),
            json::string(object, u"body"), json::boolean(object, u"allowsAutoSubmit"),
            json::boolean(object, u"isBuiltIn")};
}

} // namespace pelicarte
