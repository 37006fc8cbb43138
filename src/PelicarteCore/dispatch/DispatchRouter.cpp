/*
 * Takes a dictated request through plain functions that share no mutable state; the caller passes
 * each result on. One group prepares the question: it strips the spoken keyword, ranks the
 * sessions and writes the prompts. The other reads the answer: it cuts the JSON out of the reply,
 * decodes it and matches the named id against the candidates. The link between the two is
 * candidate.id(), which candidateLine prints and resolvePlan compares, so resolvePlan needs the
 * same list the model was shown. Text is walked by grapheme, through the offsets that
 * characterStarts returns.
 */
#include "PelicarteCore/dispatch/DispatchRouter.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/status/ScreenText.h"

#include <QCollator>
#include <QJsonDocument>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace pelicarte::DispatchRouter {

namespace {

// The key names in this text are a contract with DispatchLLMResponse::fromJson; rename one there
// and here together. The model may still break the rules given here, so parseResponse and
// resolvePlan handle replies that do.
const QString routerSystemPrompt = QStringLiteral(
    R"prompt(You are the request router for Pelicarte, a tool that manages many terminal sessions, each running an AI coding agent on a different project or task. The user dictates a request out loud. Your job:

1. Clean up the dictation into a clear, well-punctuated written    request, fixing obvious speech-to-text errors. Do not add scope    the user didn't ask for; keep their intent and meaning exactly.
2. Decide where the request should go. You are given a list of    candidate sessions with their names, workspaces, and working    directories. Pick the single best match by topic/project.
3. If the request clearly does not belong to any candidate — it's a    brand-new project, feature, or task — mark it as a new request    and suggest a short session name (2-4 words) for it.

Respond with ONLY a JSON object, no prose, no markdown fences:
{
  "cleanedRequest": "the cleaned-up written request",
  "isNewRequest": false,
  "targetSessionId": "<the chosen candidate id, or null if new>",
  "newSessionName": "<short name if new, else null>",
  "rationale": "one short sentence on why this destination"
}

Prefer an existing candidate when the request plausibly belongs to one. Only set isNewRequest=true when you are confident it is genuinely new work. Use exactly one of targetSessionId (for existing) or newSessionName (for new).)prompt");

const QString emDash = QStringLiteral("—");

// Where each user-perceived character of the text begins, and the text's end last.
QList<qsizetype> characterStarts(QStringView text) {
    // The list has one entry more than the text has characters: "ab" gives 0, 1, 2 and empty text
    // gives just 0. Character i therefore spans starts[i] to starts[i + 1], without a special case
    // for the last one.
    QList<qsizetype> starts{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype boundary = finder.toNextBoundary(); boundary > 0;
         boundary = finder.toNextBoundary())
        starts.append(boundary);
    return starts;
}

// Judges a character by its first code point, so a letter with combining marks counts as its base
// letter. An empty view yields 0.
char32_t firstScalar(QStringView character) {
    return character.toUcs4().value(0);
}

bool isSpaceCharacter(QStringView character) {
    return QChar::isSpace(firstScalar(character));
}

bool isPunctuationCharacter(QStringView character) {
    return QChar::isPunct(firstScalar(character));
}

QString trimmedText(QStringView text) {
    return ScreenText::fullyTrimmed(text).toString();
}

// A candidate without a rank gets the largest value and so sorts behind the ranked ones.
qint64 rankOf(const DispatchCandidate& candidate) {
    return candidate.recencyRank.value_or(std::numeric_limits<qint64>::max());
}

QString candidateLine(const DispatchCandidate& candidate) {
    const QString separator = u' ' + emDash + u' ';
    QString line =
        QStringLiteral("- \"") + candidate.id() + u'"' + separator + candidate.displayName;
    if (candidate.isPreferredDestination)
        line += QStringLiteral(" [preferred destination]");
    // The dash fills in for an absent workspace or directory, which keeps the columns in the order
    // announced by the header line of userPrompt.
    return line + separator + candidate.workspaceName.value_or(emDash) + separator +
           candidate.workingDirectory.value_or(emDash);
}

// A name of nothing but whitespace becomes absent, which CreateNew reads as leaving the naming to
// the caller.
std::optional<QString> nonEmptyTrimmed(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QString trimmed = trimmedText(*text);
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

const QSet<QString>& sendKeywords() {
    static const QSet<QString> keywords{QStringLiteral("send"), QStringLiteral("go"),
                                        QStringLiteral("dispatch"), QStringLiteral("submit")};
    return keywords;
}

// Works from the end of the trimmed text. For "Fix the login bug, send." the full stop is skipped,
// the last word is "send", and the result is "Fix the login bug," with hadKeyword true; the comma
// before the keyword stays. When no keyword is removed, the trimmed text comes back with its
// closing punctuation intact.
StrippedRequest stripTrailingSendKeyword(const QString& request) {
    const QString trimmed = trimmedText(request);
    if (trimmed.isEmpty())
        return {};
    const QStringView text(trimmed);
    const QList<qsizetype> starts = characterStarts(text);
    const auto character = [&](qsizetype i) {
        return text.sliced(starts[i], starts[i + 1] - starts[i]);
    };
    qsizetype end = starts.size() - 1; // characters kept in the work copy
    while (end > 0 &&
           (isPunctuationCharacter(character(end - 1)) || isSpaceCharacter(character(end - 1))))
        --end;
    // Looks for the space before the last word. It ends at -1 for a single word, and also when the
    // loop above has consumed a text made up of punctuation alone; both are returned unstripped.
    qsizetype space = end - 1;
    while (space >= 0 && !isSpaceCharacter(character(space)))
        --space;
    if (space < 0)
        return {trimmed, false};
    // starts[end] is valid even when nothing was skipped, because the list also holds the end of
    // the text. The comparison that follows takes the whole word, so "logo" does not match "go".
    const QStringView lastWord = text.sliced(starts[space + 1], starts[end] - starts[space + 1]);
    if (!sendKeywords().contains(lastWord.toString().toLower()))
        return {trimmed, false};
    const QString before = trimmedText(text.first(starts[space]));
    if (before.isEmpty())
        return {trimmed, false};
    return {before, true};
}

QList<DispatchCandidate> rankedCandidates(const QList<DispatchCandidate>& candidates) {
    QList<DispatchCandidate> kept;
    QSet<QString> seen;
    // Duplicates go before sorting and capping, so a repeated id cannot use up one of the
    // candidateCap places.
    for (const DispatchCandidate& candidate : candidates) {
        const QString id = candidate.id();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        kept.append(candidate);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so candidates equal on all three keys keep their input order. With ranks 3, none and
    // 1, where the unranked one is preferred, the result is none, 1, 3.
    std::stable_sort(kept.begin(), kept.end(),
                     [&collator](const DispatchCandidate& a, const DispatchCandidate& b) {
                         // Each key decides only when the ones before it are equal, which gives
                         // the consistent ordering that std::stable_sort requires.
                         if (a.isPreferredDestination != b.isPreferredDestination)
                             return a.isPreferredDestination;
                         if (rankOf(a) != rankOf(b))
                             return rankOf(a) < rankOf(b);
                         return collator.compare(a.displayName, b.displayName) < 0;
                     });
    if (kept.size() > candidateCap)
        kept.resize(candidateCap);
    return kept;
}

QString systemPrompt() {
    return routerSystemPrompt;
}

QString userPrompt(const QString& request, const QList<DispatchCandidate>& candidates) {
    QStringList lines{QStringLiteral("REQUEST (dictated):"), request, QString()};
    // With no candidates the model is told outright to treat the request as new, instead of seeing
    // a header with an empty list under it.
    if (candidates.isEmpty()) {
        lines.append(QStringLiteral("CANDIDATE SESSIONS: none. Treat this as a new request."));
        return lines.join(u'\n');
    }
    lines.append(QStringLiteral("CANDIDATE SESSIONS (id — name — workspace — working dir):"));
    for (const DispatchCandidate& candidate : candidates)
        lines.append(candidateLine(candidate));
    return lines.join(u'\n');
}

std::optional<DispatchLLMResponse> parseResponse(const QString& reply) {
    const std::optional<QString> object = extractFirstJSONObject(reply);
    if (!object)
        return std::nullopt;
    QJsonParseError error{};
    // The extraction step only balances braces and quotes, so its result may still be invalid
    // JSON: {a} gets through it and fails here.
    const QJsonDocument document = QJsonDocument::fromJson(object->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        return DispatchLLMResponse::fromJson(document.object());
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

// In the text Sure: {"a":"}"} ok, the first brace raises depth to 1, the brace inside the quotes
// is passed over, and the last one brings depth to 0, so {"a":"}"} is returned. The scan starts at
// the first opening brace only; if that one is never closed, the result is empty.
std::optional<QString> extractFirstJSONObject(const QString& text) {
    const qsizetype open = text.indexOf(u'{');
    if (open < 0)
        return std::nullopt;
    const QStringView rest = QStringView(text).sliced(open);
    const QList<qsizetype> starts = characterStarts(rest);
    bool insideString = false;
    bool escaped = false;
    int depth = 0;
    for (qsizetype i = 0; i + 1 < starts.size(); ++i) {
        const QStringView character = rest.sliced(starts[i], starts[i + 1] - starts[i]);
        if (insideString) {
            if (escaped)
                escaped = false;
            else if (character == u"\\")
                escaped = true;
            else if (character == u"\"")
                insideString = false;
        } else if (character == u"\"") {
            insideString = true;
        } else if (character == u"{") {
            ++depth;
        } else if (character == u"}" && --depth == 0) {
            return rest.first(starts[i + 1]).toString();
        }
    }
    return std::nullopt;
}

// An id counts only if it belongs to a candidate, so an invented one ends in CreateNew.
// isNewRequest wins over a target id given alongside it.
DispatchPlan resolvePlan(const DispatchLLMResponse& response,
                         const QList<DispatchCandidate>& candidates) {
    const QString cleaned = trimmedText(response.cleanedRequest);
    const std::optional<QString>& target = response.targetSessionId;
    if (!response.isNewRequest && target && !target->isEmpty()) {
        for (const DispatchCandidate& candidate : candidates) {
            if (candidate.id() == *target)
                return {DispatchPlan::Route{candidate, cleaned, response.rationale}};
        }
    }
    return {DispatchPlan::CreateNew{nonEmptyTrimmed(response.newSessionName), cleaned,
                                    response.rationale}};
}

// An unknown keystroke time is treated like a recent one, so the draft is held. The limit itself
// still holds: 600 seconds gives holdRecentlyTyped, 601 gives replaceDraftThenRestore.
DraftHandlingDecision draftHandlingDecision(bool hasHumanDraft,
                                            std::optional<double> secondsSinceLastHumanKeystroke) {
    if (!hasHumanDraft)
        return DraftHandlingDecision::deliverNormally;
    if (secondsSinceLastHumanKeystroke && *secondsSinceLastHumanKeystroke > recentHumanTypingWindow)
        return DraftHandlingDecision::replaceDraftThenRestore;
    return DraftHandlingDecision::holdRecentlyTyped;
}

} // namespace pelicarte::DispatchRouter
