/*
 * Checks how tab-separated probe output becomes one readiness row per agent, how rows print as a
 * plain report, and how a local draft is validated, previewed and turned into remote shell
 * commands. Row states are the link between the parts: parse() yields them, and plainTextReport()
 * and preview() take them as input. The tests share no state and compare only values and strings,
 * so the shell commands are never run.
 */
#include "PelicarteCore/tmux/AgentInstructionDraft.h"
#include "PelicarteCore/tmux/AgentInstructionReadinessReport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;
using ReadinessState = AgentInstructionReadinessRow::State;

TEST(AgentInstructionReadinessReport, ParsesProbeLines) {
    const auto empty = AgentInstructionReadinessReport::parse("");
    // Empty output still yields four rows, so callers can index by position; the assert stops the
    // test before empty[3] could run past a shorter list.
    ASSERT_EQ(empty.size(), 4);
    EXPECT_EQ(empty[3].id(), "qwen");
    EXPECT_EQ(empty[0].state, ReadinessState::missing());

    const auto rows = AgentInstructionReadinessRow::State::present(2048, std::nullopt);
    // Fields are state, id, time and size. A blank time becomes nullopt, and the CRLF ending does
    // not spoil the 2048 before it.
    const auto parsed = AgentInstructionReadinessReport::parse("present\tclaude\t\t2048\r\n"
                                                               "missing\tcodex\t\t\n"
                                                               "present\tGemini\t1\t1\n"
                                                               "present\tgemini\t1781572965\t-5\n"
                                                               "present\tqwen\t1\tx\n"
                                                               "missing\tqwen\n");
    EXPECT_EQ(parsed[0].state, rows);
    EXPECT_EQ(parsed[1].state, ReadinessState::missing());
    // The lowercase line decides this row: its time is kept and its size of -5 is raised to 0.
    EXPECT_EQ(parsed[2].state, ReadinessState::present(
                                   0, QDateTime::fromSecsSinceEpoch(1781572965, QTimeZone::utc())));
    EXPECT_EQ(parsed[3].state, ReadinessState::missing());
}

TEST(AgentInstructionReadinessReport, WritesThePlainReport) {
    const QList<AgentInstructionReadinessRow> rows{
        {AgentInstructionProvider::claude,
         ReadinessState::present(12, QDateTime::fromSecsSinceEpoch(1797384165, QTimeZone::utc()))},
        {AgentInstructionProvider::qwen, ReadinessState::missing()}};
    // A missing row prints no size or change line, and the text ends without a newline.
    EXPECT_EQ(AgentInstructionReadinessReport::plainTextReport(rows, "box"),
              "Agent setup readiness\nServer: box\n\n"
              "Metadata only: instruction-file contents are not included.\n\n"
              "Claude Code\nPath: ~/.claude/CLAUDE.md\nState: Ready\nSize: 12 bytes\n"
              "Changed: 2026-12-16T01:22:45Z\n\n"
              "Qwen\nPath: ~/.qwen/QWEN.md\nState: Not set up yet");
}

TEST(AgentInstructionDraft, ValidatesAndSummarisesDrafts) {
    EXPECT_EQ(AgentInstructionDraft::starterText.size(), 98);
    EXPECT_EQ(AgentInstructionDraft::savePayload(" \n\n "),
              (AgentInstructionDraftPayload{
                  false, "Add at least one instruction before marking this draft ready."}));
    // Blank lines around the untouched starter text do not make it count as an edited draft.
    EXPECT_FALSE(
        AgentInstructionDraft::copyPayload("\n\n" + AgentInstructionDraft::starterText + "\n")
            .isValid);
    EXPECT_EQ(AgentInstructionDraft::savePayload("\n Use tabs. \n"),
              (AgentInstructionDraftPayload{true, "Use tabs."}));
    EXPECT_FALSE(
        AgentInstructionDraft::requiresResetConfirmation(AgentInstructionDraft::starterText));
    // An empty draft differs from the starter text, so resetting it still asks first.
    EXPECT_TRUE(AgentInstructionDraft::requiresResetConfirmation(""));

    const auto preview = AgentInstructionDraft::preview("Use tabs.", ReadinessState::missing());
    EXPECT_EQ(preview.beforeSummary,
              "No Claude Code global instruction file was found at ~/.claude/CLAUDE.md.");
    EXPECT_EQ(preview.afterSummary, "Your local draft has 1 line and 9 characters. It is stored "
                                    "in this Settings panel only.");
    // Blank lines are not counted: five lines, two of them empty, give 3.
    EXPECT_TRUE(AgentInstructionDraft::preview("a\n\nb\n\nc", ReadinessState::missing())
                    .afterSummary.startsWith("Your local draft has 3 lines"));
    EXPECT_TRUE(AgentInstructionDraft::preview("a", ReadinessState::present(2048, std::nullopt))
                    .beforeSummary.endsWith("KB. Its contents were not read."));
}

TEST(AgentInstructionDraft, FiltersUploadNames) {
    // The id keeps letters, digits, hyphen and underscore; dropping the dot and slash turns d.e/f
    // into def, so it cannot add a directory.
    const QString path = AgentInstructionDraft::remoteTemporaryUploadPath("A1B2-C3_d.e/f");
    EXPECT_EQ(path, ".claude/.CLAUDE.md.pelicarte-A1B2-C3_def.tmp");
    EXPECT_TRUE(AgentInstructionDraft::remoteInstallCommand(path).contains(
        R"(mv "$HOME/.claude/.CLAUDE.md.pelicarte-A1B2-C3_def.tmp" "$HOME/.claude/CLAUDE.md")"));
    // Only the last path component survives, then shell characters go, leaving id.tmp inside the
    // double quotes where $HOME must still expand.
    EXPECT_EQ(AgentInstructionDraft::remoteCleanupCommand("x/$(id)\"`.tmp"),
              R"(rm -f "$HOME/.claude/id.tmp")");
}
