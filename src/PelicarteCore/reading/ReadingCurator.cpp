#include "PelicarteCore/reading/ReadingCurator.h"

#include "PelicarteCore/reading/ReadingClutterClassifier.h"
#include "PelicarteCore/status/ScreenText.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <array>

namespace pelicarte {

namespace {

constexpr qsizetype curatorContentIdDigits = 16;
constexpr qsizetype curatorNarrationMaxCharacters = 700;
constexpr qsizetype curatorNarrationMaxLines = 8;

constexpr std::array<QStringView, 27> resultOrBlockerPhrases{
    u"passed",     u"failed",         u"failing",    u"succeeded", u"success", u"error",
    u"root cause", u"fixed",          u"merged",     u"deployed",  u"shipped", u"blocker",
    u"blocked",    u"found",          u"discovered", u"decision",  u"decided", u"conclusion",
    u"verified",   u"healthy",        u"regression", u"broken",    u"crash",   u"pr #",
    u"need your",  u"waiting on you", u"approve"};

constexpr std::array<QStringView, 26> narrationPhrases{
    u"i'm ",        u"i'll ",       u"let me ",  u"now i",      u"next ",       u"still ",
    u"running",     u"in progress", u"checking", u"watching",   u"waiting",     u"polling",
    u"monitoring",  u"about to",    u"going to", u"proceeding", u"continuing",  u"starting",
    u"kicking off", u"picking",     u"pending",  u"will keep",  u"keep an eye", u"re-running",
    u"rerunning",   u"working on"};

// The text trimmed, cut at line feeds without empty pieces, each piece trimmed of spaces and tabs.
QStringList curatorLines(const QString& text) {
    QStringList lines;
    const QString trimmed = text.trimmed();
    for (QStringView piece : QStringView(trimmed).split(u'\n', Qt::SkipEmptyParts)) {
        if (piece.endsWith(u'\r'))
            piece.chop(1);
        lines.append(ScreenText::trimmed(piece).toString());
    }
    return lines;
}

bool curatorContainsAny(const QString& lowered, const auto& phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](QStringView phrase) { return lowered.contains(phrase); });
}

bool curatorAtMostCharacters(const QString& text, qsizetype count) {
    return text.size() <= count || ScreenText::characterCount(text) <= count;
}

} // namespace

struct ReadingCurator::State {
    Decider decider;
    qint64 recentWindow = 1;
    QHash<QString, CurationDecision> cache;
    QSet<QString> inFlight;
    QThread* thread = nullptr;
};

ReadingCurator::ReadingCurator(Decider decider, qint64 recentWindow)
    : m_state(std::make_shared<State>()) {
    m_state->decider = std::move(decider);
    m_state->recentWindow = std::max<qint64>(recentWindow, 1);
    m_state->thread = QThread::currentThread();
}

qint64 ReadingCurator::cachedDecisionCount() const {
    return m_state->cache.size();
}

qint64 ReadingCurator::recentWindow() const {
    return m_state->recentWindow;
}

QCoro::Task<QList<CurationDecision>> ReadingCurator::curate(QList<ReadingMessage> messages) {
    return curateWith(m_state, std::move(messages));
}

QCoro::Task<QList<CurationDecision>> ReadingCurator::curateWith(std::shared_ptr<State> state,
                                                                QList<ReadingMessage> messages) {
    Q_ASSERT(QThread::currentThread() == state->thread);
    const qsizetype count = messages.size();
    QList<CurationDecision> result(count, CurationDecision::show());
    const qsizetype recentStart = std::max<qsizetype>(count - state->recentWindow, 0);

    QHash<QString, QList<qsizetype>> positions;
    QHash<QString, QString> firstTexts;
    QStringList pending;
    QSet<QString> recent;
    for (qsizetype i = 0; i < count; ++i) {
        const ReadingMessage& message = messages.at(i);
        if (alwaysShow(message))
            continue;
        const ReadingClutterLabel label = ReadingClutterClassifier::classify(message);
        const bool candidate =
            label.isGist()
                ? isNarrationShaped(message.text)
                : label.isTier2Candidate() &&
                      curatorAtMostCharacters(message.text, curatorNarrationMaxCharacters);
        if (!candidate)
            continue;
        const QString id = contentID(message.text);
        if (const auto cached = state->cache.constFind(id); cached != state->cache.cend()) {
            result[i] = *cached;
            continue;
        }
        if (!positions.contains(id)) {
            firstTexts.insert(id, message.text);
            pending.append(id);
        }
        positions[id].append(i);
        if (i >= recentStart)
            recent.insert(id);
    }

    QList<CurationItem> items;
    for (const QString& id : pending) {
        if (recent.contains(id) && !state->inFlight.contains(id))
            items.append(CurationItem{id, firstTexts.value(id)});
    }
    if (items.isEmpty())
        co_return result;

    for (const CurationItem& item : items)
        state->inFlight.insert(item.id);
    std::optional<DecisionMap> decided;
    try {
        decided = co_await state->decider(items);
    } catch (...) {
        // A failed decider leaves its messages shown and uncached, so a later call asks again.
    }
    for (const CurationItem& item : items) {
        state->inFlight.remove(item.id);
        if (!decided || !decided->contains(item.id))
            continue;
        const CurationDecision verdict = guardedDecision(item.text, decided->value(item.id));
        state->cache.insert(item.id, verdict);
        for (const qsizetype position : positions.value(item.id))
            result[position] = verdict;
    }
    co_return result;
}

QString ReadingCurator::contentID(const QString& text) {
    const QByteArray digest = QCryptographicHash::hash(
        ScreenText::collapseWhitespace(text).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(curatorContentIdDigits));
}

bool ReadingCurator::bearsResultOrBlocker(const QString& text) {
    return curatorContainsAny(text.toLower(), resultOrBlockerPhrases);
}

bool ReadingCurator::alwaysShow(const ReadingMessage& message) {
    if (message.role != ReadingRole::assistant || !message.images.isEmpty())
        return true;
    const QString trimmed = message.text.trimmed();
    return trimmed.isEmpty() ||
           ReadingClutterClassifier::asksTheUserAQuestion(curatorLines(trimmed)) ||
           bearsResultOrBlocker(trimmed);
}

bool ReadingCurator::isNarrationShaped(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !curatorAtMostCharacters(trimmed, curatorNarrationMaxCharacters))
        return false;
    const QStringList lines = curatorLines(trimmed);
    if (lines.size() > curatorNarrationMaxLines)
        return false;
    for (const QString& line : lines) {
        if (line.startsWith(u'|') || line.startsWith(u"```"))
            return false;
    }
    QString lowered = trimmed.toLower();
    lowered.replace(QChar(0x2019), QLatin1Char('\''));
    return curatorContainsAny(lowered, narrationPhrases);
}

CurationDecision ReadingCurator::guardedDecision(const QString& text,
                                                 const CurationDecision& decided) {
    if (!decided.isHidden())
        return decided;
    const QString trimmed = text.trimmed();
    if (ReadingClutterClassifier::asksTheUserAQuestion(curatorLines(trimmed)) ||
        bearsResultOrBlocker(trimmed))
        return CurationDecision::show();
    return decided;
}

const QString& ReadingCurator::defaultPrompt() {
    static const QString prompt =
        QStringList{
            QStringLiteral(
                "You are curating an AI coding agent's session log for a busy person who wants to "
                "SKIM what happened without reading play-by-play. For each numbered message, "
                "output "
                "exactly one line: `<n>: SHOW` or `<n>: HIDE` + a 3-6 word reason."),
            QStringLiteral("SHOW when it conveys something worth knowing at a glance: a concrete "
                           "RESULT/outcome "
                           "(deploy succeeded, tests passed, a bug's root cause, an edge case "
                           "found), a QUESTION "
                           "or BLOCKER, or a substantive CONCLUSION/plan/decision."),
            QStringLiteral(
                "HIDE when it is procedural play-by-play: status narration (\"I'm now doing X\", "
                "\"still running\", \"I'll keep watching\", \"next is Y\", \"let me check Z\"); "
                "routine in-progress updates with no outcome yet; restating what it's about to "
                "do."),
            QStringLiteral(
                "If a message MIXES narration and a real result, SHOW it (the result wins). Bias "
                "toward HIDE for pure narration, but NEVER hide a result, decision, question, or "
                "blocker.")}
            .join(u'\n');
    return prompt;
}

QString ReadingCurator::batchPrompt(const QList<CurationItem>& items) {
    QString prompt = defaultPrompt() + QStringLiteral("\n\n");
    for (qsizetype i = 0; i < items.size(); ++i)
        prompt +=
            QString::number(i + 1) + QStringLiteral(": ") + items[i].text + QStringLiteral("\n\n");
    return prompt.trimmed();
}

QMap<qint64, CurationDecision> ReadingCurator::parseDeciderResponse(const QString& reply,
                                                                    qint64 itemCount) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:[-*>]\\s*)?(\\d+)\\s*[:.)\\-]\\s*(show|hide)\\b"
                       "[\\s:\\-\u2014\u2013]*(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QMap<qint64, CurationDecision> verdicts;
    for (QStringView line : QStringView(reply).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QRegularExpressionMatch match = pattern.match(line);
        if (!match.hasMatch())
            continue;
        bool fits = false;
        const qint64 number = match.capturedView(1).toLongLong(&fits);
        if (!fits || number < 1 || number > itemCount || verdicts.contains(number))
            continue;
        if (match.capturedView(2).compare(u"show", Qt::CaseInsensitive) == 0)
            verdicts.insert(number, CurationDecision::show());
        else
            verdicts.insert(number, CurationDecision::hide(
                                        ScreenText::trimmed(match.capturedView(3)).toString()));
    }
    return verdicts;
}

ReadingCurator::DecisionMap ReadingCurator::decisions(const QString& reply,
                                                      const QList<CurationItem>& items) {
    DecisionMap mapped;
    const QMap<qint64, CurationDecision> verdicts = parseDeciderResponse(reply, items.size());
    for (auto it = verdicts.cbegin(); it != verdicts.cend(); ++it)
        mapped.insert(items[it.key() - 1].id, it.value());
    return mapped;
}

} // namespace pelicarte
