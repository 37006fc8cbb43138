/*
 * Checks how a conversation id is tied to a tmux session, either through the session's current
 * command or through a name made of "recover-" and the first eight characters of the id. The tests
 * cover the ranking of several candidates and the cases that must not match. The last one holds
 * LiveIndex to the answers of the plain scan, so a matching rule has to change in both together.
 */
#include "PelicarteCore/tmux/DetachedLiveCorrelator.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using DetachedLiveCorrelator::LiveMatch;

namespace {

TmuxSession session(const QString& name, bool attached, std::optional<QString> socket,
                    std::optional<QString> command) {
    TmuxSession s;
    s.name = name;
    s.isAttached = attached;
    s.socketName = std::move(socket);
    s.currentCommand = std::move(command);
    return s;
}

const QString id = "1a2b3c4d-0000-4000-8000-000000000000";

} // namespace

// Case and outer blanks in the command do not matter: " -ZSH " is still taken for a shell.
TEST(DetachedLiveCorrelator, ScoresRecoveryNamedSessions) {
    const auto detachedDefault = session("recover-1a2b3c4d", false, std::nullopt, "node");
    const auto attachedNamed = session("recover-1a2b3c4d-2", true, "work", "node");
    // Both names fit the id; the attached session wins although it comes second and carries a
    // suffix.
    EXPECT_EQ(DetachedLiveCorrelator::liveMatch(id, {detachedDefault, attachedNamed}),
              (LiveMatch{"recover-1a2b3c4d-2", "work"}));

    const auto second = session("recover-1a2b3c4d-3", false, std::nullopt, std::nullopt);
    EXPECT_EQ(DetachedLiveCorrelator::liveMatch(id, {detachedDefault, second})->sessionName,
              "recover-1a2b3c4d");

    // A shell left in a detached pane means the agent exited; attached it still counts.
    EXPECT_EQ(DetachedLiveCorrelator::liveMatch(
                  id, {session("recover-1a2b3c4d", false, std::nullopt, " -ZSH ")}),
              std::nullopt);
    EXPECT_TRUE(DetachedLiveCorrelator::liveMatch(
        id, {session("recover-1a2b3c4d", true, std::nullopt, "-zsh")}));

    // After the eight characters a name may end or go on with a dash and a number, as "-2" does
    // above. The sessions are attached, so it is the name that rules them out.
    for (const QString name : {"recover-1a2b3c4d-", "recover-1a2b3c4d-x", "recover-1a2b3c4"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(DetachedLiveCorrelator::liveMatch(id, {session(name, true, std::nullopt, {})}),
                  std::nullopt);
    }
}

TEST(DetachedLiveCorrelator, CommandLineWinsAndShortIdsNeverMatch) {
    const auto named = session("recover-1a2b3c4d", true, std::nullopt, "node");
    // The id after --local beats a name match, even though this session is detached and the other
    // attached. The blanks around the id asked for are trimmed first.
    const auto byCommand = session("elsewhere", false, "w", "kcr --local " + id + " --x");
    EXPECT_EQ(DetachedLiveCorrelator::liveMatch(" " + id + "\n", {named, byCommand})->sessionName,
              "elsewhere");
    // Seven characters are too few, even where a session bears exactly that name.
    EXPECT_EQ(DetachedLiveCorrelator::liveMatch(
                  "1a2b3c4", {session("recover-1a2b3c4", true, std::nullopt, "node")}),
              std::nullopt);
}

TEST(DetachedLiveCorrelator, TheIndexAnswersAsTheScanDoes) {
    // The third command names two conversations, and the one asked for at the end is the second,
    // so a search must not stop at the first --local.
    const QList<TmuxSession> sessions{
        session("recover-1a2b3c4d", false, std::nullopt, "node"),
        session("recover-1a2b3c4d-2", true, "work", "node"),
        session("elsewhere", false, "w", "kcr --local 9f9f9f9f-1111 --then --local " + id),
        session("recover-77777777", false, std::nullopt, "-zsh"),
        session("plain", true, std::nullopt, "claude"),
    };
    const DetachedLiveCorrelator::LiveIndex index(sessions);
    for (const QString& asked :
         {id, " " + id + "\n", QString("9f9f9f9f-1111"), QString("77777777-aaaa"),
          QString("1a2b3c4"), QString("00000000-none"), QString("plain-conversation")}) {
        SCOPED_TRACE(asked.toStdString());
        EXPECT_EQ(index.liveMatch(asked), DetachedLiveCorrelator::liveMatch(asked, sessions));
    }
    // Fixes one answer outright, since the loop would also pass if both ways found nothing.
    EXPECT_EQ(index.liveMatch(id)->sessionName, "elsewhere");
}
