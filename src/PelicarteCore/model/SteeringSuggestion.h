#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// One proposal of the steering engine for one session; kept in memory only.
struct SteeringSuggestion {
    // What the engine decided; coded as "submit", "suggest", "nothing".
    enum class Action { submit, suggest, nothing };

    QUuid id;
    QDateTime producedAt;
    Action action = Action::nothing;
    QString text;
    QString reason;
    QString promptLabel;
    QUuid promptId;
    bool usedStrongerModel = false;
    // The numbered option on the agent's screen that the suggestion picks, when it picks one.
    std::optional<qint64> selectionNumber;

    bool operator==(const SteeringSuggestion&) const = default;
};

QString textOf(SteeringSuggestion::Action action);
// Any other text is no action.
std::optional<SteeringSuggestion::Action> steeringActionFromText(const QString& text);

size_t qHash(const SteeringSuggestion& suggestion, size_t seed = 0);

} // namespace pelicarte
