#include "PelicarteCore/reading/CodexTranscriptParser.h"

#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/ReadingJsonRecords.h"
#include "PelicarteCore/reading/ReadingMessageBuilder.h"
#include "PelicarteCore/reading/ReadingSkippedLines.h"
#include "PelicarteCore/reading/ReadingToolOutput.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <functional>

namespace pelicarte::CodexTranscriptParser {

namespace {

bool isCodexTextPart(const QJsonValue& part) {
    static const std::array<QString, 4> types{"input_text", "output_text", "text", "summary_text"};
    const QString type = part[QLatin1String("type")].toString();
    return part.isObject() && std::find(types.begin(), types.end(), type) != types.end();
}

// What a record adds to the conversation, worked out apart from the other records (on any thread)
// and applied to the builder in transcript order.
using CodexStep = std::function<void(ReadingMessageBuilder&)>;

CodexStep codexMessageStep(const QJsonObject& payload, const ReadingMessageBuilder::Time& time) {
    const QJsonValue role = payload.value(QLatin1String("role"));
    const QString text = messageText(payload.value(QLatin1String("content")));
    if (role == QLatin1String("user")) {
        if (std::optional<QString> prompt = cleanedCodexPrompt(text))
            return [prompt = std::move(*prompt), time](ReadingMessageBuilder& builder) {
                builder.appendUser(prompt, time, {});
            };
    } else if (role == QLatin1String("assistant")) {
        const QString cleaned = ClaudeTranscriptParser::stripTerminalArtifacts(
            ClaudeTranscriptParser::stripStepMarkers(text));
        if (!cleaned.isEmpty())
            return [cleaned, time](ReadingMessageBuilder& builder) {
                builder.appendAssistantText(cleaned, time);
            };
    }
    return {};
}

CodexStep codexReasoningStep(const QJsonObject& payload, const auto& time) {
    const QStringList summaries = reasoningSummaries(payload);
    if (summaries.isEmpty())
        return {};
    return [summaries, summaryTime = time()](ReadingMessageBuilder& builder) {
        for (const QString& summary : summaries)
            builder.appendReasoning(summary, summaryTime);
    };
}

// The ids of the calls read so far in one chunk: most outputs follow their call closely.
using CodexCalls = QSet<QString>;

CodexStep codexStep(const QJsonObject& record, CodexCalls& calls) {
    if (record.value(QLatin1String("type")) != QLatin1String("response_item"))
        return {};
    const QJsonValue payloadValue = record.value(QLatin1String("payload"));
    if (!payloadValue.isObject())
        return {};
    const QJsonObject payload = payloadValue.toObject();
    // Only messages and reasoning carry a time; tool calls and outputs, most of the records,
    // skip the date parsing.
    const auto time = [&] {
        return ClaudeTranscriptParser::parseTimestamp(record.value(QLatin1String("timestamp")));
    };
    const QJsonValue type = payload.value(QLatin1String("type"));
    const QString callId = payload.value(QLatin1String("call_id")).toString();
    if (type == QLatin1String("message"))
        return codexMessageStep(payload, time());
    if (type == QLatin1String("reasoning"))
        return codexReasoningStep(payload, time);
    if (type == QLatin1String("function_call") || type == QLatin1String("local_shell_call") ||
        type == QLatin1String("custom_tool_call")) {
        if (!callId.isEmpty())
            calls.insert(callId);
        return [call = toolDescriptor(payload), callId](ReadingMessageBuilder& builder) {
            builder.markToolCall(call, callId);
        };
    }
    // An output without a call id pairs with no call.
    if ((type == QLatin1String("function_call_output") ||
         type == QLatin1String("custom_tool_call_output")) &&
        !callId.isEmpty())
        return
            [output = ReadingMessageBuilder::toolOutput(
                 toolOutput(payload.value(QLatin1String("output"))), calls.contains(callId)),
             callId](ReadingMessageBuilder& builder) { builder.attachToolOutput(callId, output); };
    return {};
}

// Encrypted reasoning is never read, nor records other than response items; of tool outputs only
// the start is shown.
const std::array<ReadingJsonSkim::Path, 1> codexUnreadStrings = {
    ReadingJsonSkim::Path{QLatin1StringView("payload"), QLatin1StringView("encrypted_content")},
};
const std::array<QLatin1StringView, 1> codexReadTypes = {QLatin1StringView("response_item")};
const std::array<ReadingJsonSkim::Path, 2> codexToolOutputs = {
    ReadingJsonSkim::Path{QLatin1StringView("payload"), QLatin1StringView("output")},
    ReadingJsonSkim::Path{QLatin1StringView("payload"), QLatin1StringView("output"),
                          QLatin1StringView("*"), QLatin1StringView("text")},
};

template <typename View> QList<ReadingMessage> parseCodexText(View text) {
    ReadingMessageBuilder builder;
    const int unreadable = ReadingJsonRecords::forEachPrepared(
        text,
        {codexUnreadStrings, codexReadTypes, {codexToolOutputs, ReadingToolOutput::readUnits}},
        [] {
            return [calls = CodexCalls()](const QJsonObject& record) mutable {
                return codexStep(record, calls);
            };
        },
        [&](const CodexStep& step) {
            if (step)
                step(builder);
        });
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

namespace {

// The text of a JSON string written from `written` on, up to its closing quote or, where the read
// cut it short, without an escape the cut split.
QString jsonStringStart(QStringView written) {
    qsizetype end = 0;
    while (end < written.size() && written[end] != u'"')
        end += written[end] == u'\\' ? 2 : 1;
    const QStringView string = written.first(std::min(end, written.size()));
    for (qsizetype chop = 0; chop <= 12 && chop <= string.size(); ++chop) {
        const QString literal =
            QStringLiteral("[\"") + string.chopped(chop).toString() + QStringLiteral("\"]");
        const QJsonDocument parsed = QJsonDocument::fromJson(literal.toUtf8());
        if (parsed.isArray())
            return parsed.array().at(0).toString();
    }
    return QString();
}

// The shell tool's result, {"output":"...","metadata":{...}}: its output, read from the start of
// the text when the read cut the record short.
std::optional<QString> wrappedShellOutput(const QString& text) {
    static const QString opening = QStringLiteral("{\"output\":\"");
    if (!text.startsWith(opening))
        return std::nullopt;
    const QJsonDocument whole = QJsonDocument::fromJson(text.toUtf8());
    if (whole.isObject())
        return whole.object().value(QLatin1String("output")).toString();
    return jsonStringStart(QStringView(text).sliced(opening.size()));
}

// exec_command's result: lines about the run ("Chunk ID: …", "Wall time: …", the exit code) and,
// after a line "Output:", what the command printed.
std::optional<QString> execCommandOutput(const QString& text) {
    static const QString marker = QStringLiteral("\nOutput:\n");
    if (!text.startsWith(u"Chunk ID: ") && !text.startsWith(u"Wall time: "))
        return std::nullopt;
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? std::nullopt : std::optional(text.sliced(at + marker.size()));
}

} // namespace

QString toolOutput(const QJsonValue& output) {
    const QString text = messageText(output);
    if (std::optional<QString> shell = wrappedShellOutput(text))
        return *shell;
    return execCommandOutput(text).value_or(text);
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
