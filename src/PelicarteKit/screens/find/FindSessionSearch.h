#pragma once

#include "PelicarteKit/detached/DetachedConversationRef.h"
#include "PelicarteKit/screens/find/FindFoldedTexts.h"
#include "PelicarteKit/screens/find/FindSessionSourceScope.h"

#include "PelicarteCore/status/AwaitingState.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <variant>

namespace pelicarte {

class DetachedConversationsAsking;
class DetachedConversationsReading;
class SessionLabelsReading;
class FavoritesReading;
class SessionTitlesReading;
class StatusSamplingReading;
class WorkspaceListReading;
struct Server;
class SavedServersReading;
class SessionDiscoveryReading;

// The find sheet's search: open sessions by name or screen text, past conversations by title or
// listing text, title matches first and most recently used first. Reads the features' state at the
// moment of the call and never fails; it keeps only the case folds of unchanged screen tails, which
// change no result.
class FindSessionSearch {
public:
    enum class MatchClass { title, content };

    struct FindResult {
        QString id;
        QUuid serverId;
        QString sessionName;
        std::optional<QString> socketName;
        QString label;
        QString subtitle;
        std::optional<AwaitingState> status;
        bool operator==(const FindResult&) const = default;
    };

    struct UnifiedResult {
        QString id;
        std::variant<FindResult, DetachedConversationRef> kind;
        std::optional<double> recencySeconds;
        MatchClass matchClass = MatchClass::title;
        bool operator==(const UnifiedResult&) const = default;

        const FindResult* open() const { return std::get_if<FindResult>(&kind); }
        const DetachedConversationRef* detached() const {
            return std::get_if<DetachedConversationRef>(&kind);
        }
    };

    struct KnownSession {
        QUuid serverId;
        QString name;
        std::optional<QString> socket;
        QString label;
        std::optional<QString> rawTitle;
        QString serverName;
        bool operator==(const KnownSession&) const = default;
        // Upper-case server id, "|", socket (empty when none), "|", session name.
        QString key() const;
    };

    struct DetachedMatch {
        DetachedConversationRef ref;
        MatchClass matchClass = MatchClass::title;
        bool operator==(const DetachedMatch&) const = default;
    };

    // A span of a text in UTF-16 code units.
    struct TextRange {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const TextRange&) const = default;
    };

    static constexpr int excerptContext = 30;

    // The features searched, and the titles the labels read; the find sheet follows them all.
    struct Sources {
        const SavedServersReading& savedServers;
        const SessionDiscoveryReading& directory;
        const WorkspaceListReading& workspaces;
        const SessionLabelsReading& labels;
        const StatusSamplingReading& statusSampling;
        const FavoritesReading& favorites;
        const DetachedConversationsReading& detached;
        DetachedConversationsAsking& detachedAsking;
        const SessionTitlesReading& titles;

        template <typename Owner> static Sources of(Owner& owner) {
            return {owner.savedServers(),          owner.sessionDirectory(),
                    owner.workspaceList(),         owner.sessionLabels(),
                    owner.statusSampling(),        owner.favorites(),
                    owner.detachedConversations(), owner.detachedConversationsAsking(),
                    owner.sessionTitles()};
        }
    };

    // Screen tails are folded into foldedTails when given, so a caller that keeps it folds each
    // tail once while it stays the same; else into folds of this search alone.
    FindSessionSearch(const Sources& sources, FindSessionSourceScope scope,
                      FindFoldedTexts* foldedTails = nullptr);

    QList<UnifiedResult> unifiedResults(const QString& query, const QDateTime& now) const;
    QList<KnownSession> allKnownSessions() const;
    QList<FindResult> allOpenAsResults(const QList<KnownSession>& known) const;
    QList<FindResult> nameMatches(const QString& trimmed, const QList<KnownSession>& known) const;
    QList<FindResult> scrollbackMatches(const QString& trimmed, const QSet<QString>& excluding,
                                        const QList<KnownSession>& known) const;

    // Title before content, then the smaller recency (unknown last), then input order.
    template <typename T, typename MatchOf, typename RecencyOf>
    static QList<T> orderedForDisplay(const QList<T>& items, MatchOf matchClass,
                                      RecencyOf recencySeconds);

    static bool matchesAllWords(const QString& query, const QString& haystack);
    static QString sessionSearchHaystack(const QString& label, const QString& rawSessionName,
                                         const std::optional<QString>& rawPaneTitle);
    static std::optional<MatchClass> detachedMatchClass(const QString& trimmed,
                                                        const KCRScriptParser::Entry& entry);
    static QList<DetachedMatch>
    detachedFilteredForFind(const QString& trimmed, const QList<DetachedConversationRef>& displayed,
                            const QList<DetachedConversationRef>& searchPool);
    static std::optional<TextRange> firstMatchRange(const QString& query, const QString& text);
    // Context counted in user-perceived characters; white space collapsed to single spaces.
    static QString excerpt(TextRange range, const QString& text, int context);
    static std::optional<QString> detachedContentExcerpt(const QString& query,
                                                         const KCRScriptParser::Entry& entry,
                                                         MatchClass matchClass);
    static QString detachedBlurb(const std::optional<QString>& excerpt,
                                 const std::optional<QString>& location, const QString& serverName);
    // The server's display name, "Unknown server" when the list has no such server.
    static QString serverName(const QList<Server>& servers, const QUuid& serverId);

private:
    FindResult openResult(const KnownSession& session, QString id, QString subtitle) const;
    QList<UnifiedResult> openRows(const QString& trimmed, const QDateTime& now) const;
    QList<UnifiedResult> pastRows(const QString& trimmed) const;

    const Sources m_sources;
    FindSessionSourceScope m_scope;
    std::unique_ptr<FindFoldedTexts> m_ownFoldedTails;
    FindFoldedTexts& m_foldedTails;
};

template <typename T, typename MatchOf, typename RecencyOf>
QList<T> FindSessionSearch::orderedForDisplay(const QList<T>& items, MatchOf matchClass,
                                              RecencyOf recencySeconds) {
    QList<qsizetype> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    const auto recency = [&](qsizetype i) {
        return recencySeconds(items[i]).value_or(std::numeric_limits<double>::max());
    };
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const MatchClass left = matchClass(items[a]);
        const MatchClass right = matchClass(items[b]);
        if (left != right)
            return left == MatchClass::title;
        return recency(a) < recency(b);
    });
    QList<T> ordered;
    ordered.reserve(items.size());
    for (qsizetype i : order)
        ordered.append(items[i]);
    return ordered;
}

} // namespace pelicarte
