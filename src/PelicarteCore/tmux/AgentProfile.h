#pragma once

#include "PelicarteCore/model/AgentKind.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace pelicarte {

// What the program knows of one coding agent: names, launcher, icon, the texts by which its
// screen, process and banner are recognised, its prompt glyph and the commands it understands.
struct AgentProfile {
    AgentKind kind = AgentKind::unknown;
    QString displayName;
    QString launcher;
    QString shortLabel;
    QString symbolName;
    QList<QString> bannerMarkers;
    QList<QString> foregroundCommands;
    QList<QString> processTreeMarkers; // lower case
    QList<QString> busyMarkers;
    QList<QString> readyMarkers;
    QString promptGlyph; // one character
    bool supportsRenameCommand = false;
    std::optional<QString> renameCommand;
    bool renameTakesInlineArgument = false;
    bool supportsExitCommand = false;
    bool honorsVoiceControlMarkers = false;
    QList<QString> interruptKeys;
    bool expectedTitleCarriesSessionName = false;

    bool operator==(const AgentProfile&) const = default;

    // The conversation launcher: the launcher word followed by "r" ("kcr" for Claude Code).
    QString resumeLauncher() const { return launcher + QLatin1Char('r'); }

    static const AgentProfile& claude();
    static const AgentProfile& codex();
    static const AgentProfile& gemini(); // also the Antigravity agent
    static const AgentProfile& qwen();
    static const AgentProfile& grok();
    static const AgentProfile& unknown();

    // The five real presets in search order (Qwen Code before Gemini): identify's tie-break.
    static const QList<AgentProfile>& known();
    // Agents other than Claude Code whose past conversations are listed and resumed.
    static const QList<AgentKind>& resumableNonClaudeKinds();

    static const AgentProfile& forKind(AgentKind kind);

    // Names the agent of a pane: its foreground command, then its process tree, then a banner on
    // its screen; the unknown preset when nothing matches.
    static const AgentProfile& identify(const std::optional<QString>& currentCommand,
                                        const std::optional<QString>& processTree,
                                        const QString& strippedScrollbackTail);

    static QSet<QString> processTreeTokens(const QString& processTree);
};

} // namespace pelicarte
