#include "PelicarteCore/dispatch/SessionOrganizer.h"

#include "PelicarteCore/dispatch/OpenAIChatError.h"
#include "PelicarteCore/status/ScreenText.h"

#include <QJsonDocument>

namespace pelicarte::SessionOrganizer {

namespace {

constexpr qsizetype enoughCharacters = 40;
constexpr qsizetype quotedReplyCharacters = 200;
const QString fence = QStringLiteral("```");

const QString filingSystemPrompt = QStringLiteral(
    R"prompt(You sort terminal sessions into the workspace (a named folder) they belong in. You are given a session's recent on-screen activity and a list of EXISTING workspace names. Pick the one existing workspace the session clearly belongs in.

Rules:
- Choose ONLY from the provided list. Never invent a new workspace.
- Choose a workspace ONLY when the match is clear and confident — the session's topic plainly belongs with that workspace's name/theme.
- If nothing is a clear fit, or you are unsure, say so. A wrong move is worse than no move.

Reply with STRICT JSON and nothing else:
{"workspace": "<exact name from the list, or null>", "clear": true|false, "reason": "<one short sentence>"}
Set "clear" to false (and "workspace" to null) whenever you are not confident.)prompt");

const QString namingSystemPrompt = QStringLiteral(
    R"prompt(You name a terminal/coding session based on what it is currently being used for. Follow this naming convention exactly:

  "<Product, program, or client name> - <a few words describing the purpose>"

- Start with the product, program, or client the work is about (e.g. Pelicarte, kcbabysitter, Tessaly).
- Then a space-dash-space, then a short purpose in a handful of words.
- For a CLIENT (an outside company), also include the date the work started, right after the client name, like "Quillmark 2026.05.22 - ...". For internal products/programs, no date.

Examples:
  "Pelicarte - initial concept"
  "kcbabysitter - flaky restart bug"

Name the session ONLY if its current purpose is clear from the activity. If you can't tell what it's for, say so — a wrong name is worse than no name.

Reply with STRICT JSON and nothing else:
{"name": "<the name, or null>", "clear": true|false, "reason": "<one short sentence>"}
Set "clear" to false (and "name" to null) whenever the purpose is unclear.
Return only the name itself — do not include the word "/rename" or any quotes.)prompt");

const QString titleSystemPrompt = QStringLiteral(
    R"prompt(You write a short, descriptive title for a saved coding-assistant conversation, so a human scanning a list of unnamed conversations can tell at a glance what each one was about.

You are given a slice of the conversation's raw transcript (JSON lines from a Claude Code session log). Read past the machine framing — the JSON keys, tool calls, and file dumps — and focus on what the human and the assistant were actually working on.

Write the title as a handful of words (aim for 3 to 8). Lead with the product, program, or topic when it's clear (e.g. "Pelicarte reading view typing fix"). No quotes, no trailing punctuation, no the word "title".

If the transcript is too thin or garbled to tell what it's about, say so — a wrong title is worse than none.

Reply with STRICT JSON and nothing else:
{"name": "<the title, or null>", "clear": true|false, "reason": "<one short sentence>"}
Set "clear" to false (and "name" to null) whenever you can't tell.)prompt");

QString trimmedText(const QString& text) {
    return ScreenText::fullyTrimmed(text).toString();
}

OpenAIChatRequest organizerRequest(const QString& systemPrompt, const QString& userContent) {
    return {.model = QString(),
            .systemPrompt = systemPrompt,
            .userContent = userContent,
            .requireJSON = true,
            .timeoutSeconds = 25,
            .modelOverride = std::nullopt,
            .reasoningEffort = std::nullopt,
            .useCaseOverride = std::nullopt};
}

QJsonObject organizerReplyObject(const QString& reply) {
    if (const std::optional<QJsonObject> object = replyObject(reply))
        return *object;
    throw OpenAIChatError::decodingFailed(
        QStringLiteral("Could not parse JSON out of: ") +
        ScreenText::firstCharacters(reply, quotedReplyCharacters).toString());
}

std::optional<QString> stringField(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

bool isUnicodeControl(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

QString trimmedBlanksAndHyphens(QStringView text) {
    const auto strip = [](QChar c) { return c == u' ' || c == u'-'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && strip(text[begin]))
        ++begin;
    while (end > begin && strip(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// Drops one pair of matching quotes around the text, the first kind that fits.
QString withoutSurroundingQuotes(const QString& text) {
    if (text.size() < 2)
        return text;
    for (const QChar quote : {QChar(u'"'), QChar(u'\''), QChar(u'`')}) {
        if (text.startsWith(quote) && text.endsWith(quote))
            return text.sliced(1, text.size() - 2);
    }
    return text;
}

} // namespace

const QSet<QString>& genericAgentTitles() {
    static const QSet<QString> titles{QStringLiteral("claude code"), QStringLiteral("claude"),
                                      QStringLiteral("codex"), QStringLiteral("gemini")};
    return titles;
}

QString condenseActivity(const QString& activity, qsizetype maxCharacters) {
    const QString trimmed = trimmedText(activity);
    if (ScreenText::characterCount(trimmed) <= maxCharacters)
        return trimmed;
    return trimmedText(ScreenText::lastCharacters(trimmed, maxCharacters).toString());
}

bool hasEnoughActivity(const QString& activity) {
    return ScreenText::characterCount(ScreenText::fullyTrimmed(activity)) >= enoughCharacters;
}

bool hasEnoughTranscript(const QString& transcript) {
    return hasEnoughActivity(transcript);
}

QString condenseTranscript(const QString& transcript, TranscriptCut cut) {
    const QString trimmed = trimmedText(transcript);
    if (cut.headCharacters + cut.tailCharacters >= ScreenText::characterCount(trimmed))
        return trimmed;
    return ScreenText::firstCharacters(trimmed, cut.headCharacters).toString() +
           QStringLiteral("\n\n…[middle of the conversation omitted]…\n\n") +
           ScreenText::lastCharacters(trimmed, cut.tailCharacters).toString();
}

QString truncateAtWordBoundary(const QString& text, qsizetype limit) {
    if (ScreenText::characterCount(text) <= limit)
        return text;
    const QStringView head = ScreenText::firstCharacters(text, limit);
    const qsizetype lastBlank = head.lastIndexOf(u' ');
    if (lastBlank >= 0) {
        const QStringView kept = head.first(lastBlank);
        if (ScreenText::characterCount(kept) >= limit / 2)
            return trimmedBlanksAndHyphens(kept);
    }
    return trimmedBlanksAndHyphens(head);
}

QString sanitizeName(const QString& name) {
    QString text = trimmedText(name);
    if (text.toLower().startsWith(QStringLiteral("/rename ")))
        text.remove(0, 8);
    text = withoutSurroundingQuotes(text);
    for (QChar& c : text) {
        if (isUnicodeControl(c))
            c = u' ';
    }
    text = trimmedText(text.split(u' ', Qt::SkipEmptyParts).join(u' '));
    if (ScreenText::characterCount(text) > maxNameLength)
        text = truncateAtWordBoundary(text, maxNameLength);
    return text;
}

OpenAIChatRequest makeFilingRequest(const QString& activity, const QStringList& workspaceNames) {
    QStringList lines;
    for (const QString& name : workspaceNames)
        lines.append(QStringLiteral("- ") + name);
    return organizerRequest(filingSystemPrompt,
                            QStringLiteral("Existing workspaces:\n") + lines.join(u'\n') +
                                QStringLiteral("\n\nSession's recent activity:\n") +
                                condenseActivity(activity, maxActivityCharacters));
}

FilingReply parseFilingReply(const QString& reply) {
    const QJsonObject object = organizerReplyObject(reply);
    std::optional<QString> workspace = stringField(object, QStringLiteral("workspace"));
    if (workspace) {
        *workspace = trimmedText(*workspace);
        if (workspace->isEmpty())
            workspace.reset();
    }
    return {workspace, boolField(object, QStringLiteral("clear")),
            stringField(object, QStringLiteral("reason")).value_or(QString())};
}

std::optional<QString> resolveFilingTarget(const FilingReply& reply,
                                           const QStringList& allowedWorkspaces,
                                           const std::optional<QString>& currentWorkspace) {
    if (!reply.clear || !reply.workspace || reply.workspace->isEmpty() ||
        allowedWorkspaces.isEmpty())
        return std::nullopt;
    for (const QString& allowed : allowedWorkspaces) {
        if (allowed.compare(*reply.workspace, Qt::CaseInsensitive) != 0)
            continue;
        if (currentWorkspace && allowed.compare(*currentWorkspace, Qt::CaseInsensitive) == 0)
            return std::nullopt;
        return allowed;
    }
    return std::nullopt;
}

OpenAIChatRequest makeNamingRequest(const QString& activity) {
    return organizerRequest(namingSystemPrompt,
                            QStringLiteral("Session's recent activity:\n") +
                                condenseActivity(activity, maxActivityCharacters));
}

OpenAIChatRequest makeTranscriptTitleRequest(const QString& transcript) {
    return organizerRequest(
        titleSystemPrompt,
        QStringLiteral("Conversation transcript (may be trimmed to the start and end):\n") +
            condenseTranscript(transcript, TranscriptCut{}));
}

NamingReply parseNamingReply(const QString& reply) {
    const QJsonObject object = organizerReplyObject(reply);
    return {stringField(object, QStringLiteral("name")), boolField(object, QStringLiteral("clear")),
            stringField(object, QStringLiteral("reason")).value_or(QString())};
}

std::optional<QString> resolveName(const NamingReply& reply) {
    if (!reply.clear || !reply.name)
        return std::nullopt;
    const QString name = sanitizeName(*reply.name);
    if (name.isEmpty() || readsAsCommand(name))
        return std::nullopt;
    return name;
}

bool readsAsCommand(const QString& name) {
    return name.startsWith(u'/') || name.startsWith(u'!');
}

QString stripCodeFence(const QString& reply) {
    QString text = trimmedText(reply);
    if (text.startsWith(fence)) {
        const qsizetype lineBreak = text.indexOf(u'\n');
        if (lineBreak >= 0)
            text.remove(0, lineBreak + 1);
        if (text.endsWith(fence))
            text.chop(fence.size());
    }
    return trimmedText(text);
}

std::optional<QJsonObject> replyObject(const QString& reply) {
    for (const QString& candidate : {reply, stripCodeFence(reply)}) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(candidate.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            return document.object();
    }
    return std::nullopt;
}

bool boolField(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isBool())
        return value.toBool();
    if (value.isString())
        return value.toString().toLower() == u"true";
    if (value.isDouble())
        return value.toDouble() != 0;
    return false;
}

} // namespace pelicarte::SessionOrganizer
