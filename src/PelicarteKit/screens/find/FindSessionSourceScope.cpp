/*
 * Maps the find sheet's scope to a raw text, a translated label and two tests of which kinds of
 * session it covers. The parser walks the same list and compares raw texts, so reading stays the
 * exact reverse of writing.
 */
#include "PelicarteKit/screens/find/FindSessionSourceScope.h"

#include <QCoreApplication>

namespace pelicarte {

// The order matters beyond this file: the sheet builds its segments from this list and later pairs
// buttons with scopes by index.
QList<FindSessionSourceScope> allFindSessionSourceScopes() {
    return {FindSessionSourceScope::both, FindSessionSourceScope::open,
            FindSessionSourceScope::past};
}

QString rawValue(FindSessionSourceScope scope) {
    switch (scope) {
    case FindSessionSourceScope::both:
        return QStringLiteral("both");
    case FindSessionSourceScope::open:
        return QStringLiteral("open");
    case FindSessionSourceScope::past:
        return QStringLiteral("past");
    }
    return {};
}

// Case and blanks count, so "open" gives a scope while "Open" gives nothing.
std::optional<FindSessionSourceScope> findSessionSourceScope(const QString& raw) {
    for (FindSessionSourceScope scope : allFindSessionSourceScopes())
        if (rawValue(scope) == raw)
            return scope;
    return std::nullopt;
}

// Testing against the opposite scope lets both pass here as well as in the next test.
bool includesOpenSessions(FindSessionSourceScope scope) {
    return scope != FindSessionSourceScope::past;
}

bool includesPastConversations(FindSessionSourceScope scope) {
    return scope != FindSessionSourceScope::open;
}

QString scopeLabel(FindSessionSourceScope scope) {
    switch (scope) {
    case FindSessionSourceScope::both:
        return QCoreApplication::translate("FindSessionSourceScope", "Both");
    case FindSessionSourceScope::open:
        return QCoreApplication::translate("FindSessionSourceScope", "Open sessions");
    case FindSessionSourceScope::past:
        return QCoreApplication::translate("FindSessionSourceScope", "Past sessions");
    }
    return {};
}

} // namespace pelicarte
