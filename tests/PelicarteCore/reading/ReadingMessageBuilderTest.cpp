/*
 * Drives a builder through scripted sequences of transcript events and compares the finished
 * message list with an expected one. The steps of a table row run in order on a fresh builder, and
 * finish() then yields the messages. The helpers build expected values with id 0, which the loop
 * replaces with list positions before comparing. The rows mainly pin what the builder holds back,
 * such as reasoning, short lead-in texts and tool calls, and which later event releases, folds or
 * drops it.
 */
#include "PelicarteCore/reading/ReadingMessageBuilder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pelicarte;

namespace {

using Time = ReadingMessageBuilder::Time;

// The two times differ so that a row shows which one reached a message. An answer that brings t2
// keeps it although the folded lead-in had t1, while an answer without a time takes t1 from the
// pending reasoning or lead-in.
const QDateTime t1 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
const QDateTime t2 = t1.addSecs(5);
const QString lead = u"Let me check the config."_qs;
const QString lead2 = u"Now run the build."_qs;
// The rows need the builder to hold lead and lead2 back as lead-ins and to take this text as an
// answer. Rewording any of the three can change which path a row exercises.
const QString answer = u"The config sets the port to 8080, which the proxy expects; nothing "
                       u"else needs to change and the tests pass again."_qs;
const ReadingToolDescriptor tool(u"Read"_qs, u"/etc/app.conf"_qs);
const ReadingImage image{u"image/png"_qs, u"iVBORw0K"_qs};

ReadingMessage assistant(const QString& text, const QStringList& reasoning = {},
                         const Time& timestamp = std::nullopt,
                         const QList<ReadingToolDescriptor>& tools = {},
                         const QList<ReadingImage>& images = {}) {
    return {.id = 0,
            .role = ReadingRole::assistant,
            .text = text,
            .reasoning = reasoning,
            .images = images,
            .timestamp = timestamp,
            .toolActivity = tools};
}

// Takes the descriptor by value, so the shared constant tool stays without output and can still
// stand for a running call.
ReadingToolDescriptor finished(ReadingToolDescriptor call, const QString& output) {
    call.setOutput(output);
    return call;
}

ReadingMessage user(const QString& text) {
    return {0, ReadingRole::user, text, {}, {}, std::nullopt, {}};
}

} // namespace

// A lead-in stays pending until a later event decides its place. A tool call, new reasoning or an
// explicit fold moves it into the reasoning of the coming message, whereas an answer, a user turn
// or finish() shows it as a message of its own. When several are shown, the first takes the
// pending reasoning and time: R at t1, then lead and lead2 without times, gives lead with R and
// t1, and a bare lead2.
TEST(ReadingMessageBuilder, Sequences) {
    using Step = std::function<void(ReadingMessageBuilder&)>;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QList<ReadingMessage> expected;
    };
    // Calls keep the order in which they were marked: c1 and c2 answered as two, then one, still
    // give one, two. An output also reaches a call whose message has gone out, if the id matches;
    // an unknown or empty id changes nothing. Images go out at once and take pending calls along
    // but leave pending reasoning for the answer. At a user turn, a call beside reasoning
    // survives, while a lone one is dropped and its later output finds no target.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"blank text and reasoning",
         {[](auto& b) { b.appendAssistantText(u" \n\t"_qs, t1); },
          [](auto& b) { b.appendReasoning(u"  "_qs, t1); }},
         {}},
        {"an output reaches its waiting call by id",
         {[](auto& b) { b.markToolCall(tool, u"c1"_qs); },
          [](auto& b) { b.markToolCall(tool, u"c2"_qs); },
          [](auto& b) { b.attachToolOutput(u"c2"_qs, u"two"_qs); },
          [](auto& b) { b.attachToolOutput(u"c1"_qs, u"one"_qs); },
          [](auto& b) { b.appendAssistantText(answer, std::nullopt); }},
         {assistant(answer, {}, std::nullopt,
                    {finished(tool, u"one"_qs), finished(tool, u"two"_qs)})}},
        {"an output after its call went out with a message",
         {[](auto& b) { b.markToolCall(tool, u"c1"_qs); },
          [](auto& b) { b.markToolCall(tool, u"c2"_qs); },
          [](auto& b) { b.appendAssistantImages({image}, t1); },
          [](auto& b) { b.appendAssistantText(answer, std::nullopt); },
          [](auto& b) { b.attachToolOutput(u"c2"_qs, u"late"_qs); }},
         {assistant(QString(), {}, t1, {tool, finished(tool, u"late"_qs)}, {image}),
          assistant(answer)}},
        {"an output without its call, a call still running, a call without an id",
         {[](auto& b) { b.attachToolOutput(u"gone"_qs, u"lost"_qs); },
          [](auto& b) { b.markToolCall(tool, u"c1"_qs); }, [](auto& b) { b.markToolCall(tool); },
          [](auto& b) { b.attachToolOutput(QString(), u"no id"_qs); },
          [](auto& b) { b.appendAssistantText(answer, std::nullopt); }},
         {assistant(answer, {}, std::nullopt, {tool, tool})}},
        {"a dropped call takes no output",
         {[](auto& b) { b.markToolCall(tool, u"c1"_qs); },
          [](auto& b) { b.appendUser(u"next"_qs, std::nullopt, {}); },
          [](auto& b) { b.attachToolOutput(u"c1"_qs, u"x"_qs); },
          [](auto& b) { b.appendAssistantText(answer, std::nullopt); }},
         {user(u"next"_qs), assistant(answer)}},
        {"reasoning, tool, answer",
         {[](auto& b) { b.appendReasoning(u" R "_qs, t1); }, [](auto& b) { b.markToolCall(tool); },
          [](auto& b) { b.appendAssistantText(answer, std::nullopt); }},
         {assistant(answer, {u"R"_qs}, t1, {tool})}},
        {"lead-in folds before a tool call",
         {[](auto& b) { b.appendAssistantText(lead, t1); }, [](auto& b) { b.markToolCall(tool); },
          [](auto& b) { b.appendAssistantText(answer, t2); }},
         {assistant(answer, {lead}, t2, {tool})}},
        {"lead-in shown before an answer",
         {[](auto& b) { b.appendAssistantText(lead, t1); },
          [](auto& b) { b.appendAssistantText(answer, t2); }},
         {assistant(lead, {}, t1), assistant(answer, {}, t2)}},
        {"lead-ins at the end",
         {[](auto& b) { b.appendAssistantText(lead, t1); },
          [](auto& b) { b.appendAssistantText(lead2, std::nullopt); }},
         {assistant(lead, {}, t1), assistant(lead2)}},
        {"only the first shown lead-in carries what was pending",
         {[](auto& b) { b.appendReasoning(u"R"_qs, t1); },
          [](auto& b) { b.appendAssistantText(lead, std::nullopt); },
          [](auto& b) { b.appendAssistantText(lead2, std::nullopt); },
          [](auto& b) { b.appendUser(u"ok"_qs, std::nullopt, {}); }},
         {assistant(lead, {u"R"_qs}, t1), assistant(lead2), user(u"ok"_qs)}},
        {"reasoning and tool before a user turn",
         {[](auto& b) { b.appendReasoning(u"R"_qs, t1); }, [](auto& b) { b.markToolCall(tool); },
          [](auto& b) { b.appendUser(u" next "_qs, std::nullopt, {}); }},
         {assistant(QString(), {u"R"_qs}, t1, {tool}), user(u" next "_qs)}},
        {"a lone tool call is dropped at a user turn",
         {[](auto& b) { b.markToolCall(tool); },
          [](auto& b) { b.appendUser(u"next"_qs, std::nullopt, {}); }},
         {user(u"next"_qs)}},
        {"images between reasoning and answer",
         {[](auto& b) { b.appendReasoning(u"R"_qs, t1); },
          [](auto& b) { b.appendAssistantImages({image}, t2); },
          [](auto& b) { b.appendAssistantText(answer, std::nullopt); }},
         {assistant(QString(), {}, t2, {}, {image}), assistant(answer, {u"R"_qs}, t1)}},
        {"no images, no message", {[](auto& b) { b.appendAssistantImages({}, t2); }}, {}},
        {"a tool call without descriptor",
         {[](auto& b) { b.markToolCall(std::nullopt); },
          [](auto& b) { b.appendAssistantText(answer, std::nullopt); }},
         {assistant(answer, {}, std::nullopt, {ReadingToolDescriptor(u"tool"_qs, std::nullopt)})}},
        {"the first reasoning time wins",
         {[](auto& b) { b.appendReasoning(u"R1"_qs, t1); },
          [](auto& b) { b.appendReasoning(u"R2"_qs, t2); },
          [](auto& b) { b.appendAssistantText(answer, std::nullopt); }},
         {assistant(answer, {u"R1"_qs, u"R2"_qs}, t1)}},
        {"a parser's fold at a tool's output",
         {[](auto& b) { b.appendAssistantText(lead, t1); },
          [](auto& b) { b.foldPendingLeadIns(); }},
         {assistant(QString(), {lead}, t1)}},
        {"folded lead-ins come ahead of new reasoning",
         {[](auto& b) { b.appendAssistantText(lead, t1); },
          [](auto& b) { b.appendReasoning(u"R"_qs, t2); },
          [](auto& b) { b.appendAssistantText(answer, std::nullopt); }},
         {assistant(answer, {lead, u"R"_qs}, t1)}},
    };
    for (const Case& c : cases) {
        ReadingMessageBuilder builder;
        for (const Step& step : c.steps)
            step(builder);
        QList<ReadingMessage> expected = c.expected;
        // Ids count up from 0 over user and assistant messages alike, so lead, lead2 and the
        // user's ok get 0, 1 and 2. Equality covers the id, which makes this step necessary for
        // rows with more than one message.
        for (qsizetype i = 0; i < expected.size(); ++i)
            expected[i].id = i;
        EXPECT_EQ(builder.finish(), expected) << c.name;
    }
}
