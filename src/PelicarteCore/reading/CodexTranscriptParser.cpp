#include "PelicarteCore/reading/CodexTranscriptParser.h"

#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/ReadingJsonRecords.h"
#include "PelicarteCore/reading/ReadingMessageBuilder.h"
#include "PelicarteCore/reading/ReadingSkippedLines.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>

namespace pelicarte::CodexTranscriptParser {

namespace {

bool isCodexTextPart(const QJsonValue& part) {
    static const std::array<QString, 4> types{"input_text", "output_text", "text", "summary_text"};
    const QString type = part[QLatin1String("type")].toString();
    return part.isObject() && std::find(types.begin(), types.end(), type) != types.end();
}

void addCodexMessage(ReadingMessageBuilder& builder, const QJsonObject& payload,
                     const ReadingMessageBuilder::Time& time) {
    const QJsonValue role = payload.value(QLatin1String("role"));
    const QString text = messageText(payload.value(QLatin1String("content")));
    if (role == QLatin1String("user")) {
        if (const std::optional<QString> prompt = cleanedCodexPrompt(text))
            builder.appendUser(*prompt, time, {});
    } else if (role == QLatin1String("assistant")) {
        const QString cleaned = ClaudeTranscriptParser::stripTerminalArtifacts(
            ClaudeTranscriptParser::stripStepMarkers(text));
        if (!cleaned.isEmpty())
            builder.appendAssistantText(cleaned, time);
    }
}

void addCodexRecord(ReadingMessageBuilder& builder, const QJsonObject& record) {
    if (record.value(QLatin1String("type")) != QLatin1String("response_item"))
        return;
    const QJsonValue payloadValue = record.value(QLatin1String("payload"));
    if (!payloadValue.isObject())
        return;
    const QJsonObject payload = payloadValue.toObject();
    // Only messages and reasoning carry a time; tool calls and outputs, most of the records,
    // skip the date parsing.
    const auto time = [&] {
        return ClaudeTranscriptParser::parseTimestamp(record.value(QLatin1String("timestamp")));
    };
    const QJsonValue type = payload.value(QLatin1String("type"));
    if (type == QLatin1String("message")) {
        addCodexMessage(builder, payload, time());
    } else if (type == QLatin1String("reasoning")) {
        const QStringList summaries = reasoningSummaries(payload);
        const ReadingMessageBuilder::Time summaryTime = summaries.isEmpty() ? std::nullopt : time();
        for (const QString& summary : summaries)
            builder.appendReasoning(summary, summaryTime);
    } else if (type == QLatin1String("function_call") ||
               type == QLatin1String("local_shell_call") ||
               type == QLatin1String("custom_tool_call")) {
        builder.markToolCall(toolDescriptor(payload));
    }
}

// Tool outputs and encrypted reasoning are never read, nor records other than response items.
const std::array<ReadingJsonSkim::Path, 2> codexUnreadStrings = {
    ReadingJsonSkim::Path{QLatin1StringView("payload"), QLatin1StringView("output")},
    ReadingJsonSkim::Path{QLatin1StringView("payload"), QLatin1StringView("encrypted_content")},
};
const std::array<QLatin1StringView, 1> codexReadTypes = {QLatin1StringView("response_item")};

template <typename View> QList<ReadingMessage> parseCodexText(View text) {
    ReadingMessageBuilder builder;
    const int unreadable = ReadingJsonRecords::forEachObject(
        text, [&](const QJsonObject& record) { addCodexRecord(builder, record); },
        {codexUnreadStrings, codexReadTypes});
    logSkippedTranscriptLines("codex", unreadable);
    return builder.finish();
}

} // namespace

QList<ReadingMessage> parse(QStringView text) {
    return parseCodexText(text);
}

QList<ReadingMessage> parse(QByteArrayView utf8) {
    return parseCodexText(utf8);
}

QString messageText(const QJsonValue& content) {
    if (content.isString())
        return content.toString();
    QStringList parts;
    for (const QJsonValue& part : content.toArray()) {
        const QJsonValue text = part[QLatin1String("text")];
        if (isCodexTextPart(part) && text.isString() && !text.toString().isEmpty())
            parts << text.toString();
    }
    return parts.join(QLatin1Char('\n'));
}

std::optional<QString> cleanedCodexPrompt(const QString& text) {
    static const std::array<QString, 6> preambles{
        "# AGENTS.md instructions", "<INSTRUCTIONS>",    "<user_instructions>",
        "<environment_context>",    "<ambient_context>", "## Ambient Context"};
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QString& marker : preambles) {
        if (trimmed.startsWith(marker))
            return std::nullopt;
    }
    return trimmed;
}

QStringList reasoningSummaries(const QJsonObject& payload) {
    QStringList summaries;
    for (const QJsonValue& element : payload.value(QLatin1String("summary")).toArray()) {
        const QJsonValue text = element.isObject() ? element[QLatin1String("text")] : element;
        const QString trimmed = text.isString() ? text.toString().trimmed() : QString();
        if (!trimmed.isEmpty())
            summaries << trimmed;
    }
    return summaries;
}

namespace {

std::optional<QString> nonEmptyTrimmed(const QJsonValue& value) {
    const QString trimmed = value.isString() ? value.toString().trimmed() : QString();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// A command given as an argument vector: the script of a shell's "-c" or "-lc", else the
// arguments joined by spaces.
std::optional<QString> commandLine(const QJsonArray& argv) {
    QStringList words;
    for (const QJsonValue& word : argv) {
        if (!word.isString())
            return std::nullopt;
        words << word.toString();
    }
    static const QStringList shells = {"bash", "sh", "zsh"};
    if (words.size() == 3 && shells.contains(words[0].section(u'/', -1)) &&
        (words[1] == u"-c" || words[1] == u"-lc"))
        return nonEmptyTrimmed(words[2]);
    return nonEmptyTrimmed(words.join(u' '));
}

// Codex's own shell tools: "cmd" of exec_command, or the argument vector of shell and of a local
// shell call's action.
std::optional<QString> shellCommand(const QJsonObject& object) {
    if (std::optional<QString> cmd = nonEmptyTrimmed(object.value(QLatin1String("cmd"))))
        return cmd;
    return commandLine(object.value(QLatin1String("command")).toArray());
}

} // namespace

std::optional<QString> toolDetail(const QJsonObject& payload) {
    const QJsonValue arguments = payload.value(QLatin1String("arguments"));
    if (arguments.isString()) {
        const QJsonDocument parsed = QJsonDocument::fromJson(arguments.toString().toUtf8());
        if (parsed.isObject()) {
            if (std::optional<QString> detail = ReadingJsonRecords::toolDetail(parsed.object()))
                return detail;
            if (std::optional<QString> command = shellCommand(parsed.object()))
                return command;
        }
    }
    if (std::optional<QString> command = nonEmptyTrimmed(payload.value(QLatin1String("command"))))
        return command;
    return shellCommand(payload.value(QLatin1String("action")).toObject());
}

ReadingToolDescriptor toolDescriptor(const QJsonObject& payload) {
    QString name = payload.value(QLatin1String("name")).toString().trimmed();
    if (name.isEmpty()) {
        name = payload.value(QLatin1String("type")) == QLatin1String("local_shell_call")
                   ? QStringLiteral("shell")
                   : QStringLiteral("tool");
    }
    // The descriptor masks the detail on the way in.
    return ReadingToolDescriptor(name, toolDetail(payload));
}

} // namespace pelicarte::CodexTranscriptParser
