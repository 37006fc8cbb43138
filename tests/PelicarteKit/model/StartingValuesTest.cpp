/*
 * Pins constants and default-constructed values from several libraries, so that a change to one of
 * them fails here by name. The first test compares numbers with their agreed values, and the
 * second checks that optional fields and new stores begin empty. Both fill a table of labelled
 * cases and then walk it, so one run reports each case that is off.
 */
#include "PelicarteKit/sampling/SessionFreshnessCadence.h"

#include "Kestrix/buffer/CharacterStyle.h"
#include "Kestrix/engine/KittyKeyboardFlags.h"
#include "Kestrix/engine/KittyKeyboardModifiers.h"
#include "Kestrix/engine/Terminal.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/model/StarredSession.h"
#include "PelicarteCore/model/WorkspaceItem.h"
#include "PelicarteCore/persistence/InMemoryFrontmostWindowStore.h"
#include "PelicarteCore/persistence/InMemoryServerStore.h"
#include "PelicarteCore/persistence/InMemoryWorkspaceStore.h"
#include "PelicarteCore/reading/ReadingContentHysteresis.h"
#include "PelicarteCore/reading/ReadingDismissGrace.h"
#include "PelicarteCore/services/LiveDebugRequest.h"
#include "PelicarteCore/services/PerformanceTracker.h"
#include "PelicarteCore/status/InPaneFind.h"
#include "PelicarteCore/status/SessionStatus.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;

// The values the types built in different places agree to start with.
TEST(StartingValues, EveryTypeStartsWithItsAgreedValue) {
    struct Case {
        const char* what;
        // Integers, flag bits and fractions share one column as double, which holds small whole
        // numbers exactly. The comparison is exact too: 0.8 matches only a constant with the same
        // double value, and one stored as a float would widen to a slightly different number and
        // fail.
        double actual;
        double expected;
    };
    // The Kitty rows follow the bits of the public keyboard protocol, which programs running in
    // the terminal decode, so those numbers are not free to change.
    const Case cases[] = {
        {"SessionStatus agentDeadConfirmationThreshold",
         double(SessionStatus::agentDeadConfirmationThreshold), 2},
        {"ReadingContentHysteresis consecutiveBadTicksBeforeDegrade",
         double(ReadingContentHysteresis::consecutiveBadTicksBeforeDegrade), 3},
        {"ReadingDismissGrace defaultWindow", ReadingDismissGrace::defaultWindow, 0.8},
        {"SessionFreshnessCadence staleSweepThreshold",
         double(SessionFreshnessCadence::staleSweepThreshold), 3},
        {"Terminal MINIMUM_COLS", double(kestrix::Terminal::MINIMUM_COLS), 2},
        {"CharacterStyle underline", double(kestrix::CharacterStyle::underline), 2},
        {"CharacterStyle blink", double(kestrix::CharacterStyle::blink), 4},
        {"KittyKeyboardFlags reportEvents",
         double(kestrix::KittyKeyboardFlags::reportEvents.rawValue), 2},
        {"KittyKeyboardFlags reportAlternates",
         double(kestrix::KittyKeyboardFlags::reportAlternates.rawValue), 4},
        {"KittyKeyboardModifiers alt", double(kestrix::KittyKeyboardModifiers::alt.rawValue), 2},
        {"KittyKeyboardModifiers ctrl", double(kestrix::KittyKeyboardModifiers::ctrl.rawValue), 4},
    };
    // EXPECT lets the loop go on after a mismatch, and the label tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(StartingValues, EverythingElseStartsEmptyOrNone) {
    // A fresh folder of its own gives the tracker below a path where no file exists yet, so no
    // earlier run's snapshots can be found there. The folder is removed when the test ends.
    QTemporaryDir folder;
    const StarredSession starred;
    struct Case {
        const char* what;
        // Already worked out when the table is built, so a failure can show only the label, not
        // the value found. The StarredSession row joins three fields and does not tell which of
        // them was set.
        bool holds;
    };
    // On an optional, the exclamation mark asks whether it is absent, not whether its value is
    // zero: a field that started as 0 would fail its row.
    const Case cases[] = {
        {"Server lastConnectedAt", !Server().lastConnectedAt},
        {"WorkspaceItem providerSessionRef", !WorkspaceItem().providerSessionRef},
        {"StarredSession providerSessionRef, priority, lastSeenConnected",
         !starred.providerSessionRef && !starred.priority && !starred.lastSeenConnected},
        {"PerSessionSteeringConfig promptId", !PerSessionSteeringConfig().promptId},
        {"LiveDebugRequest args", !LiveDebugRequest().args},
        {"LiveDebugArgs maxBytes", !LiveDebugArgs().maxBytes},
        {"InPaneFind MatchCursor index without matches", !InPaneFind::MatchCursor(0).index()},
        {"InMemoryFrontmostWindowStore marker", !InMemoryFrontmostWindowStore().load()},
        {"InMemoryServerStore entries", InMemoryServerStore().loadAll().isEmpty()},
        {"InMemoryWorkspaceStore entries", InMemoryWorkspaceStore().loadAll().isEmpty()},
        {"DiagnosticLog buffer", DiagnosticLog(10, std::nullopt, 1).snapshot().isEmpty()},
        {"PerformanceTracker snapshots",
         PerformanceTracker(folder.filePath(QStringLiteral("p.json"))).allSnapshots().isEmpty()},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds) << c.what;
}
