#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// Where the find sheet looks: open sessions, past conversations or both.
enum class FindSessionSourceScope { both, open, past };

QList<FindSessionSourceScope> allFindSessionSourceScopes();
QString rawValue(FindSessionSourceScope scope);
// Exactly "both", "open" or "past"; nothing for any other text.
std::optional<FindSessionSourceScope> findSessionSourceScope(const QString& raw);
bool includesOpenSessions(FindSessionSourceScope scope);
bool includesPastConversations(FindSessionSourceScope scope);
// The segment's label: "Both", "Open sessions", "Past sessions".
QString scopeLabel(FindSessionSourceScope scope);

} // namespace pelicarte
