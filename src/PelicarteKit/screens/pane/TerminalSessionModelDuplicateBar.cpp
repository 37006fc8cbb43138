/*
 * Writes one log line about a suspected duplicate status bar in a tmux pane. The coroutine asks
 * tmux for the pane's plain text and its count of attached clients, has SessionStatus look for a
 * repeated bar in that text, then logs a warning with the finding or an info line without one. A
 * failed query still leads to a log line; a cancelled one ends the work silently.
 */
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/status/ActivityLines.h"

namespace pelicarte {

namespace {

const char* const duplicateBarLogCategory = "FixDisplay";

QString duplicateBarLayoutText(const std::optional<TmuxService::PaneLayoutInfo>& layout) {
    if (!layout)
        return QStringLiteral("unknown");
    return QStringLiteral("panes=%1 windows=%2")
        .arg(layout->activeWindowPanes)
        .arg(layout->sessionWindows);
}

QString duplicateBarFlag(bool on) {
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QCoro::Task<void> TerminalSessionModel::recordDuplicateBarDiagnostic(
    TerminalSessionNeighbours::DuplicateBarDiagnostic diagnostic, DiagnosticLog& log) {
    // Refers into the coroutine's own copy of diagnostic, so it stays valid across the awaits; log
    // belongs to the caller and must outlive them.
    const TerminalSessionNeighbours::SessionIdentity& session = diagnostic.session;
    QString capture;
    int attachedClients = 0;
    try {
        try {
            capture = co_await diagnostic.tmux->captureScrollbackPlain(
                session.sessionName, session.socketName, 400, diagnostic.cancellation);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
        }
        // A capture that failed for another reason leaves the text empty and carries on, so a
        // cancellation that came meanwhile is caught here, before tmux is asked again.
        diagnostic.cancellation.throwIfCancelled();
        attachedClients = co_await diagnostic.tmux->countAttachedClients(
            session.sessionName, session.socketName, diagnostic.cancellation);
    } catch (const CancellationError&) {
        co_return;
    } catch (...) {
    }
    // Reached after a failed count as well, so attachedClients=0 can mean no clients or no answer.
    const QString layout = duplicateBarLayoutText(diagnostic.layout);
    const std::optional<SessionStatus::DuplicateStatusBarFinding> finding =
        SessionStatus::duplicateStatusBarFinding(capture);
    if (!finding) {
        log.info(QLatin1String(duplicateBarLogCategory),
                 QStringLiteral("Clean reattach requested; no duplicate-status-bar signature "
                                "found in capture. altScreen=%1 layout=%2 attachedClients=%3")
                     .arg(duplicateBarFlag(diagnostic.isAltScreen), layout)
                     .arg(attachedClients));
        co_return;
    }
    // The bar's text goes in last because QString::arg fills the lowest marker left: a "%1" inside
    // the text would otherwise swallow a later argument.
    log.warning(QLatin1String(duplicateBarLogCategory),
                QStringLiteral("Repaired duplicate status bars (case A). distinctBars=%1 "
                               "maxRepeats=%2 altScreen=%3 layout=%4 attachedClients=%5 bar=\"%6\"")
                    .arg(finding->distinctDuplicatedBars)
                    .arg(finding->maxOccurrences)
                    .arg(duplicateBarFlag(diagnostic.isAltScreen), layout)
                    .arg(attachedClients)
                    .arg(finding->sampleBar));
}

} // namespace pelicarte
