#include "PelicarteCore/tmux/PaneBindingMemory.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

QString bindingLine(const QStringList& fields) {
    return fields.join(QChar(0x1f));
}

QString sortedStates(const PaneBindingMemory& memory) {
    QStringList states = memory.boundStates().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    states.sort();
    return states.join(QLatin1Char(' '));
}

} // namespace

// A walked pane's binding is remembered by its state, a pane without an agent too, and a kept
// pane takes the binding of its state under the session name it has now.
TEST(PaneBindingMemory, FillsKeptPanesFromTheLastRunByState) {
    PaneBindingMemory memory;
    EXPECT_EQ(memory.boundStates(), "");
    EXPECT_EQ(memory.restore(bindingLine({"default", "a", "id-a", "41.%1.100.claude"}) + "\n" +
                             bindingLine({"work", "b", "", "41.%2.101.bash"}) + "\n"),
              bindingLine({"default", "a", "id-a"}));
    EXPECT_EQ(sortedStates(memory), "41.%1.100.claude 41.%2.101.bash");

    EXPECT_EQ(memory.restore(bindingLine({"default", "renamed", "=", "41.%1.100.claude"}) + "\n" +
                             bindingLine({"work", "b", "=", "41.%2.101.bash"}) + "\n" +
                             bindingLine({"work", "c", "=", "41.%3.102.node"}) + "\n" +
                             bindingLine({"work",
                                          "d|e\x1f"
                                          "f",
                                          "id-d", "41.%4.103.node"}) +
                             "\n" + bindingLine({"kc", "old", "id-old"}) + "\n"),
              bindingLine({"default", "renamed", "id-a"}) + "\n" +
                  bindingLine({"work",
                               "d|e\x1f"
                               "f",
                               "id-d"}) +
                  "\n" + bindingLine({"kc", "old", "id-old"}))
        << "an unknown kept state has no binding; a line without a state passes as it is";
    EXPECT_EQ(sortedStates(memory),
              "41.%1.100.claude 41.%2.101.bash 41.%3.102.node 41.%4.103.node");

    // A pane gone from the run is forgotten.
    memory.restore(bindingLine({"default", "a", "=", "41.%1.100.claude"}));
    EXPECT_EQ(memory.boundStates(), "41.%1.100.claude");
}

// Bindings are kept three runs in a row; the fourth walks every pane, and a run that kept none
// starts the count again.
TEST(PaneBindingMemory, WalksEveryPaneAfterThreeKeptRuns) {
    const QString walked = bindingLine({"default", "a", "id-a", "41.%1.100.claude"});
    const QString kept = bindingLine({"default", "a", "=", "41.%1.100.claude"});
    PaneBindingMemory memory;
    memory.restore(walked);
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(memory.boundStates(), "41.%1.100.claude") << run;
        EXPECT_EQ(memory.restore(kept), bindingLine({"default", "a", "id-a"}));
    }
    EXPECT_EQ(memory.boundStates(), "");
    memory.restore(walked);
    EXPECT_EQ(memory.boundStates(), "41.%1.100.claude");
}

// Without a limit the answers are kept run after run; a pane that prints no state passes its
// answer on and is not remembered.
TEST(PaneBindingMemory, WithoutALimitKeepsAnswersAndRemembersOnlyPanesWithAState) {
    PaneBindingMemory memory(std::nullopt);
    memory.restore(bindingLine({"default", "a", "||Alpha", "41._1.%1.1700.80.24.300"}) + "\n" +
                       bindingLine({"default", "b", "||Beta", ""}),
                   u'|');
    EXPECT_EQ(memory.boundStates(), "41._1.%1.1700.80.24.300");
    for (int run = 0; run < 5; ++run)
        EXPECT_EQ(memory.restore(bindingLine({"default", "a", "=", "41._1.%1.1700.80.24.300"}) +
                                     "\n" + bindingLine({"default", "b", "||Beta", ""}),
                                 u'|'),
                  "default|a|||Alpha\ndefault|b|||Beta")
            << run;
    EXPECT_EQ(memory.boundStates(), "41._1.%1.1700.80.24.300");
}

// A pane may print several answers, or none; a kept pane gives back all of its state's answers,
// joined as asked, and a walked pane without one is remembered too.
TEST(PaneBindingMemory, KeepsEveryAnswerOfAPaneJoinedAsAsked) {
    PaneBindingMemory memory;
    const QString chat = "gemini|ab1|/h/.gemini/tmp/p/chats/session-ab1.json|";
    const QString rollout = "codex|0123|/h/.codex/sessions/rollout-0123.jsonl|";
    EXPECT_EQ(memory.restore(bindingLine({"default", "api", "", "41.%1.100.node"}) + "\n" +
                                 bindingLine({"default", "api", chat, "41.%1.100.node"}) + "\n" +
                                 bindingLine({"default", "api", rollout, "41.%1.100.node"}) + "\n" +
                                 bindingLine({"work", "sh", "", "41.%2.101.bash"}) + "\n" +
                                 "default|x|codex|9|/h/r.jsonl|bob\n",
                             u'|'),
              "default|api|" + chat + "\ndefault|api|" + rollout +
                  "\ndefault|x|codex|9|/h/r.jsonl|bob");
    EXPECT_EQ(sortedStates(memory), "41.%1.100.node 41.%2.101.bash");

    EXPECT_EQ(memory.restore(bindingLine({"work", "sh", "=", "41.%2.101.bash"}) + "\n" +
                                 bindingLine({"default", "a|pi", "=", "41.%1.100.node"}),
                             u'|'),
              "default|a|pi|" + chat + "\ndefault|a|pi|" + rollout);
    EXPECT_EQ(sortedStates(memory), "41.%1.100.node 41.%2.101.bash");
}
