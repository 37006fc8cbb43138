/*
 * Turns a Gemini session, given as text or UTF-8 bytes, into reading messages or into its raw
 * message objects. The trimmed input is first tried as one JSON document, an object with a
 * "messages" array or a top-level array; failing that, it is read line by line into a list that
 * later lines extend or replace. Either way messages pass in order through a prepare function,
 * which may run on several threads and so shares no state, and then a use function on the calling
 * thread. For a parse, prepare builds a step from one message and use applies it to the single
 * ReadingMessageBuilder, so the builder needs no lock and sees calls before the outputs that
 * follow them.
 */
#include "PelicarteCore/reading/GeminiTranscriptParser.h"

#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/ReadingJsonRecords.h"
#include "PelicarteCore/reading/ReadingLineChunks.h"
#include "PelicarteCore/reading/ReadingMessageBuilder.h"
#include "PelicarteCore/reading/ReadingSkippedLines.h"
#include "PelicarteCore/reading/ReadingToolOutput.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <functional>
#include <span>

namespace pelicarte::GeminiTranscriptParser {

namespace {

// Tool results, of which a parse reads only the start, in a session document, a top-level array,
// a message line and a "$set" line.
const std::array<ReadingJsonSkim::Path, 4> geminiToolResults = {
    ReadingJsonSkim::Path{QLatin1StringView("messages"), QLatin1StringView("*"),
                          QLatin1StringView("toolCalls"), QLatin1StringView("*"),
                          QLatin1StringView("result"), QLatin1StringView("**")},
    ReadingJsonSkim::Path{QLatin1StringView("*"), QLatin1StringView("toolCalls"),
                          QLatin1StringView("*"), QLatin1StringView("result"),
                          QLatin1StringView("**")},
    ReadingJsonSkim::Path{QLatin1StringView("toolCalls"), QLatin1StringView("*"),
                          QLatin1StringView("result"), QLatin1StringView("**")},
    ReadingJsonSkim::Path{QLatin1StringView("$set"), QLatin1StringView("messages"),
                          QLatin1StringView("*"), QLatin1StringView("toolCalls"),
                          QLatin1StringView("*"), QLatin1StringView("result"),
                          QLatin1StringView("**")},
};

// Those of one message read apart from its document.
const std::array<ReadingJsonSkim::Path, 1> geminiMessageToolResults = {
    ReadingJsonSkim::Path{QLatin1StringView("toolCalls"), QLatin1StringView("*"),
                          QLatin1StringView("result"), QLatin1StringView("**")},
};

// The strings cut, in a whole text and in one message of a document read apart: the results for
// a parse, none for the reconstructed messages.
struct GeminiUnread {
    // Its paths start at the top of what is decoded in one go, either the whole document or a
    // single line.
    ReadingJsonSkim::Cut text;
    // Its paths start at the message itself, because an element is skimmed alone, without the list
    // around it.
    ReadingJsonSkim::Cut message;
};

// Elements that are not objects are dropped, so the result can be shorter than the array; the
// order stays.
QList<QJsonObject> geminiObjectsOf(const QJsonArray& array) {
    QList<QJsonObject> objects;
    for (const QJsonValue& element : array) {
        if (element.isObject())
            objects << element.toObject();
    }
    return objects;
}

// Any parse error gives nothing, including text left over after a complete value, which is how
// several JSON lines fail to pass as one document.
std::optional<QJsonDocument> geminiDocumentOf(const QByteArray& utf8) {
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

// Whether the text may be one JSON value over several lines: not when its first line alone is a
// value with more text after it, which means JSON Lines.
bool geminiMayBeOneDocument(QStringView trimmed) {
    // A pretty-printed document has a first line such as "{", which does not parse alone, so the
    // text may be one document. A first line {"type":"user"} with more lines below parses, so the
    // text is read by lines. A text of one line always gets the document attempt first.
    const qsizetype lineEnd = trimmed.indexOf(u'\n');
    return lineEnd < 0 || !geminiDocumentOf(trimmed.first(lineEnd).toUtf8());
}

// For bytes the test is valid UTF-8 alone; whether they form one document is left to the element
// scan and the full decode. Bytes with invalid UTF-8 go straight to reading by lines.
bool geminiMayBeOneDocument(QByteArrayView trimmed) {
    return trimmed.isValidUtf8();
}

// Nothing comes back for an object without a "messages" array. A file holding the single line
// {"type":"user","content":"hi"} is such a case: it parses as a document, yet has to be read as a
// message line.
std::optional<QList<QJsonObject>> geminiDocumentMessages(const QJsonDocument& document) {
    const QJsonValue messages = document.object().value(QLatin1String("messages"));
    if (document.isObject() && messages.isArray())
        return geminiObjectsOf(messages.toArray());
    if (document.isArray())
        return geminiObjectsOf(document.array());
    return std::nullopt;
}

// The elements of the list in parts of about a chunk of text each.
template <typename View>
QList<std::span<const View>> geminiElementParts(const QList<View>& elements) {
    // The spans point into the caller's list, which must outlive them and stay unchanged.
    QList<std::span<const View>> parts;
    qsizetype first = 0;
    qsizetype units = 0;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        units += elements.at(i).size();
        // The element that reaches the limit still joins the current part, and the last element
        // closes whatever is open. With a limit of 100, sizes 60, 50 and 30 give the parts {60,
        // 50} and {30}. An empty list gives no parts.
        if (units >= ReadingLineChunks::chunkUnits || i + 1 == elements.size()) {
            parts.append(std::span(elements).subspan(first, i + 1 - first));
            first = i + 1;
            units = 0;
        }
    }
    return parts;
}

// The message objects of the list's elements, decoded and each made into what `prepare` gives
// on several threads, and that handed to `use` in order on the calling thread.
template <typename View, typename Prepare, typename Use>
void forEachGeminiElement(const QList<View>& elements, const ReadingJsonSkim::Cut& cut,
                          Prepare& prepare, Use& use) {
    using Prepared = std::invoke_result_t<Prepare&, const QJsonObject&>;
    // The threads share one `prepare`, so it must be callable concurrently; `use` need not be.
    ReadingLineChunks::forEachPart(
        geminiElementParts(elements),
        [&](std::span<const View> part) {
            QList<Prepared> read;
            for (const View element : part) {
                // Other elements are skipped unread, matching what geminiObjectsOf does on the
                // decoded path. An object that fails to decode becomes an empty one and is still
                // prepared; geminiStep makes no step of it.
                if (element.startsWith('{'))
                    read << prepare(
                        QJsonDocument::fromJson(ReadingJsonSkim::skimmed(element, {}, cut))
                            .object());
            }
            return read;
        },
        [&](QList<Prepared>&& read) {
            for (Prepared& message : read)
                use(std::move(message));
        });
}

// Reads a text that is one document: its list element by element when the text is plainly
// well-formed, else the whole document decoded. False when the text is no such document.
template <typename View, typename Prepare, typename Use>
bool forEachGeminiDocumentMessage(View trimmed, const GeminiUnread& unread, Prepare& prepare,
                                  Use& use) {
    // False is returned only before `use` has been called, so the caller can read the same text
    // again by lines without handing over a message twice.
    if (!geminiMayBeOneDocument(trimmed))
        return false;
    // An empty name stands for the top-level array itself.
    const QLatin1StringView list =
        trimmed.startsWith('[') ? QLatin1StringView() : QLatin1StringView("messages");
    if (const std::optional<QList<View>> elements = ReadingJsonSkim::arrayElements(trimmed, list)) {
        forEachGeminiElement(*elements, unread.message, prepare, use);
        return true;
    }
    // Here the text is decoded from its root, so the cut is the one whose paths begin there, not
    // the one for a single message.
    const std::optional<QJsonDocument> document =
        geminiDocumentOf(ReadingJsonSkim::skimmed(trimmed, {}, unread.text));
    const std::optional<QList<QJsonObject>> messages =
        document ? geminiDocumentMessages(*document) : std::nullopt;
    if (!messages)
        return false;
    for (const QJsonObject& message : *messages)
        use(prepare(message));
    return true;
}

// Lines act in file order on the list so far: a "messages" array, directly or under "$set",
// replaces it, and a message line is added to it. Two message lines followed by a "$set" with one
// message leave one message, and an empty array clears the list.
void applyGeminiLine(QList<QJsonObject>& list, const QJsonObject& line) {
    const QJsonValue messages = line.value(QLatin1String("messages"));
    const QJsonValue setMessages = line.value(QLatin1String("$set"))[QLatin1String("messages")];
    if (messages.isArray()) {
        list = geminiObjectsOf(messages.toArray());
    } else if (line.value(QLatin1String("$set")).isObject() && setMessages.isArray()) {
        list = geminiObjectsOf(setMessages.toArray());
    } else if (line.contains(QLatin1String("type")) && line.contains(QLatin1String("content"))) {
        // A line with any key that starts with "$" is not taken as a message, even if it has a
        // type and content.
        const QStringList keys = line.keys();
        if (std::none_of(keys.begin(), keys.end(),
                         [](const QString& key) { return key.startsWith(QLatin1Char('$')); }))
            list << line;
    }
}

// Hands `use` what `prepare` (callable on any thread) makes of each message of the session, in
// order. Returns how many lines could not be read.
template <typename View, typename Prepare, typename Use>
int forEachGeminiMessage(View text, const GeminiUnread& unread, Prepare prepare, Use use) {
    // Empty input gives no messages and counts no unreadable line.
    const View trimmed = text.trimmed();
    if (trimmed.isEmpty() || forEachGeminiDocumentMessage(trimmed, unread, prepare, use))
        return 0;
    // A later line may replace the list, so its messages are known only at the end.
    QList<QJsonObject> list;
    // The cut covers message lines and lines that carry a whole list, since its paths include both
    // shapes.
    const int unreadable = ReadingJsonRecords::forEachObject(
        trimmed, [&](const QJsonObject& line) { applyGeminiLine(list, line); },
        {{}, {}, unread.text});
    // This runs after the last line and on the calling thread, unlike the element path, where
    // messages are prepared in parallel.
    for (const QJsonObject& message : list)
        use(prepare(message));
    return unreadable;
}

// The markers are matched at the very start and by case, so the text must come trimmed.
bool isGeminiUserContext(const QString& text) {
    static const std::array<QString, 3> markers{"<session_context>", "## Ambient Context",
                                                "## User Context"};
    return std::any_of(markers.begin(), markers.end(),
                       [&](const QString& marker) { return text.startsWith(marker); });
}

// What a message adds to the conversation, worked out apart from the others (on any thread) and
// applied in order, where tool outputs meet their calls.
using GeminiStep = std::function<void(ReadingMessageBuilder&)>;

GeminiStep geminiModelTurn(const QJsonObject& message, const ReadingMessageBuilder::Time& time) {
    // The values are worked out here and moved into the step, which then owns them and does not
    // refer back to the message.
    QStringList thoughts = geminiThoughts(message.value(QLatin1String("thoughts")));
    QString text =
        ClaudeTranscriptParser::stripTerminalArtifacts(ClaudeTranscriptParser::stripStepMarkers(
            userText(message.value(QLatin1String("content")))));
    // None without the key; an empty list is one call that names nothing.
    std::optional<QList<ReadingToolDescriptor>> calls;
    QStringList ids;
    if (message.contains(QLatin1String("toolCalls"))) {
        const QJsonValue toolCalls = message.value(QLatin1String("toolCalls"));
        calls = toolCallDescriptors(toolCalls);
        ids = toolCallIds(toolCalls);
    }
    // The builder gets thoughts, then text, then calls, whatever order the keys had in the
    // message.
    return [thoughts = std::move(thoughts), text = std::move(text), calls = std::move(calls),
            ids = std::move(ids), time](ReadingMessageBuilder& builder) {
        for (const QString& thought : thoughts)
            builder.appendReasoning(thought, time);
        if (!text.isEmpty())
            builder.appendAssistantText(text, time);
        if (!calls)
            return;
        // A "toolCalls" value that is not an array also lands here, since it reads as an empty
        // list.
        if (calls->isEmpty())
            builder.markToolCall(std::nullopt);
        // The index is valid for both lists because toolCallDescriptors and toolCallIds skip the
        // same elements.
        for (qsizetype i = 0; i < calls->size(); ++i)
            builder.markToolCall(calls->at(i), ids.at(i));
    };
}

// A user turn of function responses gives the calls of their ids their outputs.
GeminiStep geminiFunctionResponses(const QJsonValue& content) {
    QList<std::pair<QString, QString>> outputs;
    for (const QJsonValue& part : content.toArray()) {
        const QJsonValue response = part[QLatin1String("functionResponse")];
        // Parts without a readable output, such as a "functionCall", add nothing; a response
        // without an id keeps an empty one.
        if (std::optional<QString> output = functionResponseOutput(part))
            outputs.append({response[QLatin1String("id")].toString(), std::move(*output)});
    }
    return [outputs = std::move(outputs)](ReadingMessageBuilder& builder) {
        // This comes before the outputs are attached, and happens even when the turn held none.
        builder.foldPendingLeadIns();
        for (const auto& [id, output] : outputs)
            builder.attachToolOutput(id, output);
    };
}

// An empty step means that the message shows nothing: an unknown type, a blank user turn or
// injected context. A missing or unreadable timestamp does not drop the message; its time is just
// absent.
GeminiStep geminiStep(const QJsonObject& message) {
    const auto time =
        ClaudeTranscriptParser::parseTimestamp(message.value(QLatin1String("timestamp")));
    const QJsonValue type = message.value(QLatin1String("type"));
    const QJsonValue content = message.value(QLatin1String("content"));
    if (type == QLatin1String("user")) {
        // Tested before the text, so a turn that mixes responses with text gives its outputs and
        // never appears as a prompt.
        if (userContentIsToolOutput(content))
            return geminiFunctionResponses(content);
        QString text = userText(content).trimmed();
        if (!text.isEmpty() && !isGeminiUserContext(text))
            return [text = std::move(text), time](ReadingMessageBuilder& builder) {
                builder.appendUser(text, time, {});
            };
    } else if (type == QLatin1String("gemini")) {
        return geminiModelTurn(message, time);
    }
    return {};
}

template <typename View> QList<ReadingMessage> parseGeminiText(View text) {
    ReadingMessageBuilder builder;
    // Both cuts keep the same number of units and differ in where their paths start.
    const int unreadable =
        forEachGeminiMessage(text,
                             {{geminiToolResults, ReadingToolOutput::readUnits},
                              {geminiMessageToolResults, ReadingToolOutput::readUnits}},
                             geminiStep, [&builder](const GeminiStep& step) {
                                 // Calling an empty std::function throws, so messages without a
                                 // step are passed over here.
                                 if (step)
                                     step(builder);
                             });
    logSkippedTranscriptLines("gemini", unreadable);
    return builder.finish();
}

// With no cuts given, tool results keep their full length, and nothing is filtered by message
// type. The count of unreadable lines is dropped.
template <typename View> QList<QJsonObject> geminiMessagesOf(View text) {
    QList<QJsonObject> messages;
    forEachGeminiMessage(
        text, {}, [](const QJsonObject& message) { return message; },
        [&messages](QJsonObject&& message) { messages << std::move(message); });
    return messages;
}

} // namespace

QList<ReadingMessage> parse(QStringView text) {
    return parseGeminiText(text);
}

QList<ReadingMessage> parse(QByteArrayView utf8) {
    return parseGeminiText(utf8);
}

QList<QJsonObject> reconstructMessages(QStringView text) {
    return geminiMessagesOf(text);
}

QList<QJsonObject> reconstructMessages(QByteArrayView utf8) {
    return geminiMessagesOf(utf8);
}

// One matching part is enough. Content given as a string has no parts and is never tool output.
bool userContentIsToolOutput(const QJsonValue& content) {
    const QJsonArray parts = content.toArray();
    return std::any_of(parts.begin(), parts.end(), [](const QJsonValue& part) {
        const QJsonObject object = part.toObject();
        return object.contains(QLatin1String("functionResponse")) ||
               object.contains(QLatin1String("functionCall"));
    });
}

QStringList geminiThoughts(const QJsonValue& thoughts) {
    QStringList texts;
    for (const QJsonValue& element : thoughts.toArray()) {
        QString thought;
        if (element.isString()) {
            thought = element.toString().trimmed();
        } else if (element.isObject()) {
            const QString subject = element[QLatin1String("subject")].toString().trimmed();
            const QString description = element[QLatin1String("description")].toString().trimmed();
            // Subject "Plan" and description "read the config" give "Plan: read the config". With
            // one of them empty, the plain concatenation yields the other without a stray colon.
            thought = !subject.isEmpty() && !description.isEmpty()
                          ? subject + QStringLiteral(": ") + description
                          : subject + description;
        }
        if (!thought.isEmpty())
            texts << thought;
    }
    return texts;
}

// Text is returned untrimmed; geminiStep trims it for user turns. Content that is neither a string
// nor an array gives an empty string.
QString userText(const QJsonValue& content) {
    if (content.isString())
        return content.toString();
    QStringList parts;
    for (const QJsonValue& part : content.toArray()) {
        const QJsonValue text = part[QLatin1String("text")];
        if (part.isObject() && text.isString() && !text.toString().isEmpty())
            parts << text.toString();
    }
    return parts.join(QLatin1Char('\n'));
}

QList<ReadingToolDescriptor> toolCallDescriptors(const QJsonValue& toolCalls) {
    QList<ReadingToolDescriptor> descriptors;
    for (const QJsonValue& call : toolCalls.toArray()) {
        // toolCallIds must skip exactly the same elements, since geminiModelTurn pairs the two
        // lists by index.
        if (!call.isObject())
            continue;
        QString name = call[QLatin1String("name")].toString().trimmed();
        if (name.isEmpty())
            name = QStringLiteral("tool");
        // The arguments are looked for on the call and then in a nested "functionCall"; if neither
        // is an object, the descriptor has no detail.
        QJsonValue arguments = call[QLatin1String("args")];
        if (!arguments.isObject())
            arguments = call[QLatin1String("functionCall")][QLatin1String("args")];
        // The descriptor masks the detail and the output on the way in.
        ReadingToolDescriptor descriptor(
            name, arguments.isObject() ? ReadingJsonRecords::toolDetail(arguments.toObject())
                                       : std::nullopt);
        for (const QJsonValue& part : call[QLatin1String("result")].toArray()) {
            if (const std::optional<QString> output = functionResponseOutput(part))
                descriptor.setOutput(*output);
        }
        descriptors << descriptor;
    }
    return descriptors;
}

// A call without an id keeps its place with an empty string. For [{"id":"a"}, 5, {}] the ids are
// "a" and "", next to two descriptors.
QStringList toolCallIds(const QJsonValue& toolCalls) {
    QStringList ids;
    for (const QJsonValue& call : toolCalls.toArray()) {
        if (call.isObject())
            ids << call[QLatin1String("id")].toString();
    }
    return ids;
}

// "output" wins over "error", even when it is an empty string; an "output" that is not a string is
// passed over. A part that lacks the nested objects reads as undefined at each step and gives
// nothing.
std::optional<QString> functionResponseOutput(const QJsonValue& part) {
    const QJsonValue response = part[QLatin1String("functionResponse")][QLatin1String("response")];
    for (const QLatin1String key : {QLatin1String("output"), QLatin1String("error")}) {
        if (response[key].isString())
            return response[key].toString();
    }
    return std::nullopt;
}

} // namespace pelicarte::GeminiTranscriptParser
