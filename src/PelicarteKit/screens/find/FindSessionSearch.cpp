#include "PelicarteKit/screens/find/FindSessionSearch.h"

#include "PelicarteKit/detached/DetachedConversationsReading.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/model/SessionRowId.h"

#include <QHash>
#include <QTextBoundaryFinder>

namespace pelicarte {

namespace {

const QChar findEllipsis(0x2026);

bool findMatchesAllFoldedWords(const QStringList& words, const QString& foldedHaystack) {
    if (words.isEmpty())
        return false;
    return std::all_of(words.cbegin(), words.cend(), [&foldedHaystack](const QString& word) {
        return FindFoldedTexts::indexOf(foldedHaystack, word) >= 0;
    });
}

// The whole query first, else the word found earliest (the earlier word on a tie); all folded.
std::optional<FindSessionSearch::TextRange> findFirstFoldedMatchRange(const QString& foldedQuery,
                                                                      const QStringList& words,
                                                                      const QString& foldedText) {
    if (foldedQuery.isEmpty() || foldedText.isEmpty())
        return std::nullopt;
    if (const qsizetype whole = FindFoldedTexts::indexOf(foldedText, foldedQuery); whole >= 0)
        return FindSessionSearch::TextRange{whole, foldedQuery.size()};
    std::optional<FindSessionSearch::TextRange> earliest;
    for (const QString& word : words) {
        const qsizetype at = FindFoldedTexts::indexOf(foldedText, word);
        if (at >= 0 && (!earliest || at < earliest->start))
            earliest = FindSessionSearch::TextRange{at, word.size()};
    }
    return earliest;
}

// The whole lines around position, reaching at least margin units each way. A line starts on a
// grapheme boundary whatever comes before it, so the boundaries inside are those of the text.
std::pair<qsizetype, qsizetype> findLinesAround(const QString& text, qsizetype position,
                                                qsizetype margin) {
    const qsizetype before = std::max<qsizetype>(0, position - margin);
    const qsizetype after = std::min(text.size(), position + margin);
    const qsizetype begin = before == 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), before - 1) + 1;
    const qsizetype newline = text.indexOf(QLatin1Char('\n'), after);
    return {begin, newline < 0 ? text.size() : newline + 1};
}

// The position n user-perceived characters away from position, stopping at the text's ends. Only
// the lines near position are segmented, more of them when the characters run past.
qsizetype findGraphemeStep(const QString& text, qsizetype position, int n, bool forward) {
    for (qsizetype margin = qsizetype(n) + 1;; margin *= 4) {
        const auto [begin, end] = findLinesAround(text, position, margin);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + begin,
                                   end - begin);
        finder.setPosition(position - begin);
        int steps = 0;
        while (steps < n && (forward ? finder.toNextBoundary() : finder.toPreviousBoundary()) >= 0)
            ++steps;
        if (steps == n)
            return begin + finder.position();
        if (forward ? end == text.size() : begin == 0)
            return forward ? text.size() : 0;
    }
}

std::optional<QString> findEntryHaystackText(const KCRScriptParser::Entry& entry) {
    QStringList parts;
    if (const std::optional<QString> location = entry.locationSummary())
        parts.append(*location);
    if (entry.subtitle)
        parts.append(*entry.subtitle);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char(' '));
}

// Two absent sockets are equal; an absent and a present one are not.
std::optional<QString> findLivePaneTitle(const QList<TmuxSession>& live, const QString& name,
                                         const std::optional<QString>& socket) {
    for (const TmuxSession& session : live)
        if (session.name == name && session.socketName == socket)
            return session.title;
    return std::nullopt;
}

} // namespace

QString FindSessionSearch::KnownSession::key() const {
    return sessionRowId(serverId, socket, name);
}

FindSessionSearch::FindSessionSearch(const Sources& sources, FindSessionSourceScope scope,
                                     FindFoldedTexts* foldedTails)
    : m_sources(sources), m_scope(scope),
      m_ownFoldedTails(foldedTails ? nullptr : std::make_unique<FindFoldedTexts>()),
      m_foldedTails(foldedTails ? *foldedTails : *m_ownFoldedTails) {}

QString FindSessionSearch::serverName(const QList<Server>& servers, const QUuid& serverId) {
    for (const Server& server : servers)
        if (server.id == serverId)
            return server.displayName;
    return QStringLiteral("Unknown server");
}

QList<FindSessionSearch::KnownSession> FindSessionSearch::allKnownSessions() const {
    const QList<Server>& servers = m_sources.savedServers.servers().get();
    QHash<QUuid, QString> names;
    for (const Server& server : servers)
        names.insert(server.id, server.displayName);
    const auto nameOf = [&names](const QUuid& id) {
        return names.value(id, QStringLiteral("Unknown server"));
    };
    const auto& lists = m_sources.directory.sessionsByServerId().get();
    QSet<QString> seen;
    QList<KnownSession> known;
    for (const Workspace& workspace : m_sources.workspaces.workspaces().get())
        for (const WorkspaceItem& item : workspace.items) {
            KnownSession session{item.serverId,   item.tmuxSessionName,
                                 item.socketName, m_sources.labels.displayLabel(item),
                                 std::nullopt,    nameOf(item.serverId)};
            const QString key = session.key();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            session.rawTitle = findLivePaneTitle(lists.value(item.serverId), item.tmuxSessionName,
                                                 item.socketName);
            known.append(std::move(session));
        }
    // The live pass visits saved servers in their order, then any others by id text.
    QList<QUuid> order;
    for (const Server& server : servers)
        if (lists.contains(server.id))
            order.append(server.id);
    QList<QUuid> others;
    for (auto it = lists.cbegin(); it != lists.cend(); ++it)
        if (!names.contains(it.key()))
            others.append(it.key());
    std::sort(others.begin(), others.end(),
              [](const QUuid& a, const QUuid& b) { return a.toString() < b.toString(); });
    order += others;
    for (const QUuid& serverId : std::as_const(order))
        for (const TmuxSession& live : m_sources.labels.visibleSessions(serverId)) {
            KnownSession session{serverId,        live.name,
                                 live.socketName, m_sources.labels.displayLabel(live, serverId),
                                 live.title,      nameOf(serverId)};
            const QString key = session.key();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            known.append(std::move(session));
        }
    return known;
}

FindSessionSearch::FindResult FindSessionSearch::openResult(const KnownSession& session, QString id,
                                                            QString subtitle) const {
    const auto& states = m_sources.statusSampling.sessionStates().get();
    const auto state = states.constFind({session.serverId, session.name, session.socket});
    return {std::move(id),
            session.serverId,
            session.name,
            session.socket,
            session.label,
            std::move(subtitle),
            state == states.cend() ? std::nullopt : std::optional(*state)};
}

QList<FindSessionSearch::FindResult>
FindSessionSearch::allOpenAsResults(const QList<KnownSession>& known) const {
    QList<FindResult> results;
    for (const KnownSession& session : known)
        results.append(openResult(session, QStringLiteral("name|") + session.key(),
                                  QStringLiteral("On ") + session.serverName));
    return results;
}

QList<FindSessionSearch::FindResult>
FindSessionSearch::nameMatches(const QString& trimmed, const QList<KnownSession>& known) const {
    QList<KnownSession> matched;
    for (const KnownSession& session : known)
        if (matchesAllWords(trimmed,
                            sessionSearchHaystack(session.label, session.name, session.rawTitle)))
            matched.append(session);
    return allOpenAsResults(matched);
}

QList<FindSessionSearch::FindResult>
FindSessionSearch::scrollbackMatches(const QString& trimmed, const QSet<QString>& excluding,
                                     const QList<KnownSession>& known) const {
    QList<FindResult> results;
    if (trimmed.size() < 2)
        return results;
    const QString foldedQuery = FindFoldedTexts::caseFolded(trimmed);
    const QStringList words = FindFoldedTexts::foldedWords(trimmed);
    const QList<FindFoldedTexts::WordPairs> wordPairs = FindFoldedTexts::unitPairs(words);
    for (const KnownSession& session : known) {
        const QString key = session.key();
        if (excluding.contains(key))
            continue;
        const std::optional<QString> tail = m_sources.statusSampling.scrollbackText(
            {session.serverId, session.name, session.socket});
        if (!tail || tail->isEmpty())
            continue;
        const FindFoldedTexts::Folded& folded = m_foldedTails.folded(key, *tail);
        if (!folded.mayContainAll(wordPairs) || !findMatchesAllFoldedWords(words, folded.text))
            continue;
        const std::optional<TextRange> range =
            findFirstFoldedMatchRange(foldedQuery, words, folded.text);
        if (!range)
            continue;
        const QString subtitle = QLatin1Char('"') + excerpt(*range, *tail, excerptContext) +
                                 QStringLiteral("\" on ") + session.serverName;
        results.append(openResult(session, QStringLiteral("scrollback|") + key, subtitle));
    }
    m_foldedTails.forgetUnused();
    return results;
}

QList<FindSessionSearch::UnifiedResult> FindSessionSearch::openRows(const QString& trimmed,
                                                                    const QDateTime& now) const {
    const QList<KnownSession> known = allKnownSessions();
    QList<std::pair<FindResult, MatchClass>> open;
    if (trimmed.isEmpty()) {
        for (const FindResult& result : allOpenAsResults(known))
            open.append({result, MatchClass::title});
    } else {
        QSet<QString> named;
        for (const FindResult& result : nameMatches(trimmed, known)) {
            named.insert(sessionRowId(result.serverId, result.socketName, result.sessionName));
            open.append({result, MatchClass::title});
        }
        for (const FindResult& result : scrollbackMatches(trimmed, named, known))
            open.append({result, MatchClass::content});
    }
    QHash<QString, QDateTime> lastUsed;
    for (const RecentlyUsedSession& recent : m_sources.favorites.recentlyUsedSessions().get()) {
        const QString id = sessionRowId(recent.serverId, recent.socketName, recent.tmuxSessionName);
        if (!lastUsed.contains(id))
            lastUsed.insert(id, recent.lastUsedAt);
    }
    QList<UnifiedResult> rows;
    for (const auto& [result, matchClass] : open) {
        const auto used = lastUsed.constFind(
            sessionRowId(result.serverId, result.socketName, result.sessionName));
        const std::optional<double> recency =
            used == lastUsed.cend() ? std::nullopt
                                    : std::optional(double(used->msecsTo(now)) / 1000.0);
        rows.append({QStringLiteral("open|") + result.id, result, recency, matchClass});
    }
    return rows;
}

QList<FindSessionSearch::UnifiedResult> FindSessionSearch::pastRows(const QString& trimmed) const {
    const QList<DetachedConversationRef>& displayed =
        m_sources.detached.detachedClaudeSessions().get();
    const QList<DetachedConversationRef> pool =
        trimmed.isEmpty() ? QList<DetachedConversationRef>{}
                          : m_sources.detached.detachedConversationSearchPool();
    QList<UnifiedResult> rows;
    for (const DetachedMatch& match : detachedFilteredForFind(trimmed, displayed, pool))
        rows.append({QStringLiteral("det|") + match.ref.id(), match.ref,
                     match.ref.entry.recencySeconds(), match.matchClass});
    return rows;
}

QList<FindSessionSearch::UnifiedResult>
FindSessionSearch::unifiedResults(const QString& query, const QDateTime& now) const {
    const QString trimmed = query.trimmed();
    QList<UnifiedResult> rows;
    if (includesOpenSessions(m_scope))
        rows += openRows(trimmed, now);
    if (includesPastConversations(m_scope))
        rows += pastRows(trimmed);
    return orderedForDisplay(
        rows, [](const UnifiedResult& row) { return row.matchClass; },
        [](const UnifiedResult& row) { return row.recencySeconds; });
}

bool FindSessionSearch::matchesAllWords(const QString& query, const QString& haystack) {
    return findMatchesAllFoldedWords(FindFoldedTexts::foldedWords(query),
                                     FindFoldedTexts::caseFolded(haystack));
}

QString FindSessionSearch::sessionSearchHaystack(const QString& label,
                                                 const QString& rawSessionName,
                                                 const std::optional<QString>& rawPaneTitle) {
    QString haystack = label + QLatin1Char(' ') + rawSessionName;
    const QString title = rawPaneTitle.value_or(QString()).trimmed();
    if (!title.isEmpty())
        haystack += QLatin1Char(' ') + title;
    return haystack;
}

std::optional<FindSessionSearch::MatchClass>
FindSessionSearch::detachedMatchClass(const QString& trimmed, const KCRScriptParser::Entry& entry) {
    if (matchesAllWords(trimmed, entry.title))
        return MatchClass::title;
    const std::optional<QString> listing = findEntryHaystackText(entry);
    if (listing && matchesAllWords(trimmed, *listing))
        return MatchClass::content;
    return std::nullopt;
}

QList<FindSessionSearch::DetachedMatch>
FindSessionSearch::detachedFilteredForFind(const QString& trimmed,
                                           const QList<DetachedConversationRef>& displayed,
                                           const QList<DetachedConversationRef>& searchPool) {
    QList<DetachedMatch> matches;
    if (trimmed.isEmpty()) {
        for (const DetachedConversationRef& ref : displayed)
            matches.append({ref, MatchClass::title});
        return matches;
    }
    for (const DetachedConversationRef& ref : searchPool)
        if (const std::optional<MatchClass> matchClass = detachedMatchClass(trimmed, ref.entry))
            matches.append({ref, *matchClass});
    return matches;
}

std::optional<FindSessionSearch::TextRange>
FindSessionSearch::firstMatchRange(const QString& query, const QString& text) {
    const QString trimmed = query.trimmed();
    return findFirstFoldedMatchRange(FindFoldedTexts::caseFolded(trimmed),
                                     FindFoldedTexts::foldedWords(trimmed),
                                     FindFoldedTexts::caseFolded(text));
}

QString FindSessionSearch::excerpt(TextRange range, const QString& text, int context) {
    const qsizetype from = findGraphemeStep(text, range.start, context, false);
    const qsizetype to = findGraphemeStep(text, range.start + range.length, context, true);
    QString slice = text.mid(from, to - from);
    slice.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    const QString joined = slice.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    if (joined.isEmpty())
        return joined;
    return (from > 0 ? QString(findEllipsis) : QString()) + joined +
           (to < text.size() ? QString(findEllipsis) : QString());
}

std::optional<QString>
FindSessionSearch::detachedContentExcerpt(const QString& query, const KCRScriptParser::Entry& entry,
                                          MatchClass matchClass) {
    const QString trimmed = query.trimmed();
    if (matchClass != MatchClass::content || trimmed.isEmpty())
        return std::nullopt;
    for (const std::optional<QString>& text :
         {std::optional(entry.title), entry.locationSummary(), entry.subtitle}) {
        if (!text)
            continue;
        if (const std::optional<TextRange> range = firstMatchRange(trimmed, *text)) {
            QString cut = excerpt(*range, *text, excerptContext);
            if (!cut.isEmpty())
                return cut;
        }
    }
    return std::nullopt;
}

QString FindSessionSearch::detachedBlurb(const std::optional<QString>& excerpt,
                                         const std::optional<QString>& location,
                                         const QString& serverName) {
    const QString onServer = QStringLiteral(" \u00B7 on ") + serverName;
    if (excerpt)
        return *excerpt + onServer;
    if (location)
        return *location + onServer;
    return QStringLiteral("Reopen") + onServer;
}

} // namespace pelicarte
