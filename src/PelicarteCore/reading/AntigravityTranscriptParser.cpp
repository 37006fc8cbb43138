#include "PelicarteCore/reading/AntigravityTranscriptParser.h"

#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/ReadingJsonRecords.h"
#include "PelicarteCore/reading/ReadingMessageBuilder.h"
#include "PelicarteCore/reading/ReadingSkippedLines.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>

namespace pelicarte::AntigravityTranscriptParser {

namespace {

// A tool result names no call, so it goes to a call only when that call was the one a planner
// answer made; after an answer of several calls, which result is whose cannot be told.
struct AntigravityParse {
    ReadingMessageBuilder builder;
    qint64 calls = 0;
    QString soleCall;
};

void addAntigravityCalls(AntigravityParse& parse, const QList<ReadingToolDescriptor>& descriptors) {
    parse.soleCall.clear();
    for (const ReadingToolDescriptor& descriptor : descriptors) {
        const QString id = QString::number(parse.calls++);
        parse.builder.markToolCall(descriptor, id);
        if (descriptors.size() == 1)
            parse.soleCall = id;
    }
}

// What a record adds to the conversation, worked out apart from the other records (on any thread)
// and applied in transcript order, where the calls are numbered and results meet them.
using AntigravityStep = std::function<void(AntigravityParse&)>;

// Whether a sole call waits for the next result, as far as one chunk's records tell.
using SoleCallAhead = std::optional<bool>;

AntigravityStep antigravityStep(const QJsonObject& record, SoleCallAhead& soleCallAhead) {
    const auto time = [&] {
        return ClaudeTranscriptParser::parseTimestamp(record.value(QLatin1String("created_at")));
    };
    const QJsonValue type = record.value(QLatin1String("type"));
    const QJsonValue content = record.value(QLatin1String("content"));
    if (type == QLatin1String("USER_INPUT")) {
        if (std::optional<QString> request = userRequestText(content))
            return [request = std::move(*request), time = time()](AntigravityParse& parse) {
                parse.builder.appendUser(request, time, {});
            };
    } else if (type == QLatin1String("PLANNER_RESPONSE")) {
        const QString cleaned =
            content.isString() ? ClaudeTranscriptParser::stripTerminalArtifacts(
                                     ClaudeTranscriptParser::stripStepMarkers(content.toString()))
                                     .trimmed()
                               : QString();
        const ReadingMessageBuilder::Time shownAt = cleaned.isEmpty() ? std::nullopt : time();
        QList<ReadingToolDescriptor> calls =
            toolCallDescriptors(record.value(QLatin1String("tool_calls")));
        soleCallAhead = calls.size() == 1;
        return [cleaned, shownAt, calls = std::move(calls)](AntigravityParse& parse) {
            if (!cleaned.isEmpty())
                parse.builder.appendAssistantText(cleaned, shownAt);
            addAntigravityCalls(parse, calls);
        };
    } else if (type == QLatin1String("TOOL_RESULT") && content.isString()) {
        // Shown here only when this chunk tells that the result will meet a call.
        const bool called = soleCallAhead.value_or(false);
        soleCallAhead = false;
        return [output = ReadingMessageBuilder::toolOutput(content.toString(), called)](
                   AntigravityParse& parse) {
            parse.builder.attachToolOutput(std::exchange(parse.soleCall, {}), output);
        };
    }
    return {};
}

// The other steps are never read, so they are not decoded.
const std::array<QLatin1StringView, 3> antigravityReadTypes = {
    QLatin1StringView("USER_INPUT"), QLatin1StringView("PLANNER_RESPONSE"),
    QLatin1StringView("TOOL_RESULT")};

template <typename View> QList<ReadingMessage> parseAntigravityText(View text) {
    AntigravityParse parse;
    const int unreadable = ReadingJsonRecords::forEachPrepared(
        text, {{}, antigravityReadTypes},
        [] {
            return [soleCallAhead = SoleCallAhead()](const QJsonObject& record) mutable {
                return antigravityStep(record, soleCallAhead);
            };
        },
        [&](const AntigravityStep& step) {
            if (step)
                step(parse);
        });
    logSkippedTranscriptLines("antigravity", unreadable);
    return parse.builder.finish();
}

} // namespace

QList<ReadingMessage> parse(QStringView text) {
    return parseAntigravityText(text);
}

QList<ReadingMessage> parse(QByteArrayView utf8) {
    return parseAntigravityText(utf8);
}

std::optional<QString> userRequestText(const QJsonValue& content) {
    static const QString open = QStringLiteral("<USER_REQUEST>");
    static const QString close = QStringLiteral("</USER_REQUEST>");
    if (!content.isString())
        return std::nullopt;
    QString text = content.toString();
    const qsizetype openAt = text.indexOf(open);
    const qsizetype closeAt = text.indexOf(close);
    if (openAt >= 0 && closeAt >= openAt + open.size())
        text = text.sliced(openAt + open.size(), closeAt - openAt - open.size());
    text = text.trimmed();
    if (text.isEmpty() || QString(text).remove(QStringLiteral("[keepalive]")).trimmed().isEmpty())
        return std::nullopt;
    return text;
}

QList<ReadingToolDescriptor> toolCallDescriptors(const QJsonValue& toolCalls) {
    QList<ReadingToolDescriptor> descriptors;
    for (const QJsonValue& call : toolCalls.toArray()) {
        if (!call.isObject())
            continue;
        const QJsonObject object = call.toObject();
        QString name = object.value(QLatin1String("name")).toString().trimmed();
        if (name.isEmpty())
            name = QStringLiteral("tool");
        const QJsonValue arguments = object.value(QLatin1String("args"));
        // The descriptor masks the detail on the way in.
        descriptors << ReadingToolDescriptor(
            name, arguments.isObject() ? ReadingJsonRecords::toolDetail(arguments.toObject())
                                       : std::nullopt);
    }
    return descriptors;
}

} // namespace pelicarte::AntigravityTranscriptParser
