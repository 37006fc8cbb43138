#include "PelicarteKit/sampling/SamplingExtras.h"

#include "PelicarteCore/tmux/PaneBindingMemory.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

using namespace pelicarte;

namespace {

const QUuid serverA = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));
const QUuid serverB = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000b}"));

// One pane's answer as a reading script prints it, and the same pane left unread since its state
// did not change.
const QString readPane = QStringLiteral("sock\x1fmain\x1f"
                                        "answer\x1fstate-1");
const QString unchangedPane = QStringLiteral("sock\x1fmain\x1f=\x1fstate-1");

// How many runs in a row the memory keeps answers before it asks for every pane again (10: no
// limit seen).
int runsKeptInARow(PaneBindingMemory& memory) {
    int kept = 0;
    memory.restore(readPane);
    while (kept < 10 && !memory.boundStates().isEmpty()) {
        memory.restore(unchangedPane);
        ++kept;
    }
    return kept;
}

} // namespace

TEST(SamplingExtras, EachServersMemoriesAreMadeOnceAndKeptApart) {
    SamplingExtras extras;
    using Memory = std::function<std::shared_ptr<void>(const QUuid&)>;
    const struct {
        const char* name;
        Memory memory;
    } cases[] = {
        {"sweep",
         [&](const QUuid& id) { return std::shared_ptr<void>(extras.paneSweepMemory(id)); }},
        {"bindings",
         [&](const QUuid& id) { return std::shared_ptr<void>(extras.paneBindingMemory(id)); }},
        {"files",
         [&](const QUuid& id) { return std::shared_ptr<void>(extras.paneFileMemory(id)); }},
        {"titles",
         [&](const QUuid& id) { return std::shared_ptr<void>(extras.paneTitleMemory(id)); }},
        {"agent list",
         [&](const QUuid& id) { return std::shared_ptr<void>(extras.agentListMemory(id)); }},
        {"capture turns",
         [&](const QUuid& id) { return std::shared_ptr<void>(extras.captureTurns(id)); }},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<void> first = c.memory(serverA);
        ASSERT_NE(first, nullptr) << c.name;
        EXPECT_EQ(c.memory(serverA), first) << c.name;
        EXPECT_NE(c.memory(serverB), first) << c.name;
    }
}

// A pane's scrollback that did not change gives the same titles however often it is read, so the
// titles' memory never asks for every pane again; the bindings' and files' do after three runs.
TEST(SamplingExtras, OnlyTheTitlesMemoryKeepsAnswersWithoutLimit) {
    SamplingExtras extras;
    EXPECT_EQ(runsKeptInARow(*extras.paneBindingMemory(serverA)), 3);
    EXPECT_EQ(runsKeptInARow(*extras.paneFileMemory(serverA)), 3);
    EXPECT_EQ(runsKeptInARow(*extras.paneTitleMemory(serverA)), 10);
}
