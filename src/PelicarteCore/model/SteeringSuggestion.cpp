/*
 * Translates a suggestion's action to and from its text code, and hashes whole suggestions.
 */
#include "PelicarteCore/model/SteeringSuggestion.h"

#include "PelicarteCore/model/ValueHash.h"

#include <array>

namespace pelicarte {

namespace {

using Action = SteeringSuggestion::Action;

// The reverse lookup walks this list, so an action added to the enum but not here would have a
// code that is never recognised.
constexpr std::array<Action, 3> allActions{Action::submit, Action::suggest, Action::nothing};

} // namespace

QString textOf(Action action) {
    switch (action) {
    case Action::submit:
        return QStringLiteral("submit");
    case Action::suggest:
        return QStringLiteral("suggest");
    case Action::nothing:
        return QStringLiteral("nothing");
    }
    return {};
}

std::optional<Action> steeringActionFromText(const QString& text) {
    for (const Action action : allActions)
        if (textOf(action) == text)
            return action;
    return std::nullopt;
}

// Covers the same nine fields that the defaulted equality compares. A field that equality ignored
// must not be added, or equal suggestions could hash differently.
size_t qHash(const SteeringSuggestion& suggestion, size_t seed) {
    return ValueHash(seed)
        .add(suggestion.id)
        .add(suggestion.producedAt)
        .add(static_cast<int>(suggestion.action))
        .add(suggestion.text)
        .add(suggestion.reason)
        .add(suggestion.promptLabel)
        .add(suggestion.promptId)
        .add(suggestion.usedStrongerModel)
        .add(suggestion.selectionNumber)
        .result();
}

} // namespace pelicarte
