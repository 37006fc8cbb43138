/*
 * Holds one fixed preset per agent kind and picks the preset that fits a pane. The make functions
 * build the presets, and the accessors keep each in a function-local static, so the references
 * they return stay valid until the program ends. known() fixes the search order that identify
 * follows through its three stages, from the foreground command over the process tree to the
 * banner. The unknown preset is the fallback and is itself derived from the busy markers of the
 * named ones.
 */
#include "PelicarteCore/tmux/AgentProfile.h"

namespace pelicarte {

namespace {

// The fields are filled by position, in the order the struct declares them, here and in the other
// make functions. Neighbouring fields often share a type, so swapping two of them, such as
// foregroundCommands and processTreeMarkers, still compiles. The launcher kc stands in the process
// tree markers but not in the foreground commands, so a pane whose foreground command is kc is
// settled by its tree or its banner.
AgentProfile makeClaude() {
    return {AgentKind::claude,
            QStringLiteral("Claude Code"),
            QStringLiteral("kc"),
            QStringLiteral("Claude"),
            QStringLiteral("sparkle"),
            {QStringLiteral("Welcome to Claude Code"), QStringLiteral("claude doctor")},
            {QStringLiteral("claude")},
            {QStringLiteral("claude"), QStringLiteral("kc")},
            {QStringLiteral("esc to interrupt"), QStringLiteral("Working ("),
             QStringLiteral("Thinking..."), QStringLiteral("Searching the web"),
             QStringLiteral("tokens \u00B7 esc to interrupt"),
             QStringLiteral("ctrl+b to run in background"),
             QStringLiteral("without interrupting Claude's current work"),
             QStringLiteral("thinking with high effort"),
             QStringLiteral("thinking with medium effort"),
             QStringLiteral("thinking with low effort")},
            {QStringLiteral("Type your message"), QStringLiteral("bypass permissions on"),
             QStringLiteral("? for shortcuts")},
            QStringLiteral("\u276F"),
            true,
            QStringLiteral("/rename"),
            true,
            true,
            true,
            {QStringLiteral("Escape")},
            true};
}

// The empty list after the busy markers is readyMarkers: this preset offers no text that shows the
// agent ready. It has a rename command, yet renameTakesInlineArgument is false, unlike in Claude
// Code's preset.
AgentProfile makeCodex() {
    return {AgentKind::codex,
            QStringLiteral("OpenAI Codex"),
            QStringLiteral("kx"),
            QStringLiteral("Codex"),
            QStringLiteral("chevron.left.forwardslash.chevron.right"),
            {QStringLiteral("Welcome to Codex"), QStringLiteral("OpenAI Codex"),
             QStringLiteral("Updating Codex")},
            {QStringLiteral("codex")},
            {QStringLiteral("codex"), QStringLiteral("kx")},
            {QStringLiteral("esc to interrupt"), QStringLiteral("esc to cancel"),
             QStringLiteral("Working"), QStringLiteral("Updating Codex"),
             QStringLiteral("Esc to interrupt")},
            {},
            QStringLiteral("\u203A"),
            true,
            QStringLiteral("/rename"),
            false,
            false,
            false,
            {QStringLiteral("Escape")},
            true};
}

// Two programs share this preset: agy and gemini both lead here, as foreground command and in the
// process tree, and each has its own banner. Without a rename command, supportsRenameCommand is
// false and renameCommand is empty; the two must change together.
AgentProfile makeGemini() {
    return {AgentKind::gemini,
            QStringLiteral("Gemini"),
            QStringLiteral("kg"),
            QStringLiteral("Gemini"),
            QStringLiteral("sparkles"),
            {QStringLiteral("Antigravity CLI"), QStringLiteral("Gemini CLI")},
            {QStringLiteral("agy"), QStringLiteral("gemini")},
            {QStringLiteral("agy"), QStringLiteral("gemini"), QStringLiteral("kg")},
            {QStringLiteral("Generating"), QStringLiteral("Esc to cancel"),
             QStringLiteral("esc to interrupt generation"), QStringLiteral("esc to cancel"),
             QStringLiteral("Thinking")},
            {QStringLiteral("Type your message or @path/to/file")},
            QStringLiteral(">"),
            false,
            std::nullopt,
            false,
            true,
            false,
            {QStringLiteral("Escape")},
            true};
}

// The package names are there for agents run through an interpreter, where the tree shows a path
// and not the command. A path such as "node_modules/@qwen-code/cli.js" yields the token
// "@qwen-code", because neither "@" nor "-" separates tokens.
AgentProfile makeQwen() {
    return {
        AgentKind::qwen,
        QStringLiteral("Qwen Code"),
        QStringLiteral("kq"),
        QStringLiteral("Qwen"),
        QStringLiteral("sparkles"),
        {QStringLiteral("Qwen Code")},
        {QStringLiteral("qwen")},
        {QStringLiteral("qwen"), QStringLiteral("@qwen-code"), QStringLiteral("qwen-code"),
         QStringLiteral("kq")},
        {QStringLiteral("esc to cancel"), QStringLiteral("Generating"), QStringLiteral("Thinking")},
        {QStringLiteral("Type your message or @path/to/file")},
        QStringLiteral("\u203A"),
        false,
        std::nullopt,
        false,
        false,
        false,
        {QStringLiteral("Escape")},
        false};
}

// Launcher and command are the same word here, so one process tree marker covers both.
AgentProfile makeGrok() {
    return {AgentKind::grok,
            QStringLiteral("Grok"),
            QStringLiteral("grok"),
            QStringLiteral("Grok"),
            QStringLiteral("bolt.fill"),
            {QStringLiteral("Grok Code"), QStringLiteral("Welcome to Grok"),
             QStringLiteral("xAI Grok")},
            {QStringLiteral("grok")},
            {QStringLiteral("grok")},
            {QStringLiteral("esc to interrupt"), QStringLiteral("esc to cancel"),
             QStringLiteral("Working"), QStringLiteral("Thinking"), QStringLiteral("Generating")},
            {},
            QStringLiteral("\u203A"),
            false,
            std::nullopt,
            false,
            false,
            false,
            {QStringLiteral("Escape")},
            false};
}

// Gathers the busy markers of the five named presets, so that an agent nobody could name can still
// be matched against all of them. This calls the named accessors while unknown() is being
// initialised; none of them may come to call unknown(), since a static whose initialiser re-enters
// itself is undefined behaviour.
AgentProfile makeUnknown() {
    QList<QString> busy;
    for (const AgentProfile* profile :
         {&AgentProfile::claude(), &AgentProfile::codex(), &AgentProfile::gemini(),
          &AgentProfile::qwen(), &AgentProfile::grok()}) {
        // The comparison is case-sensitive: "esc to interrupt" is listed by several presets but
        // added once, while Codex's "Esc to interrupt" stays as an entry of its own.
        for (const QString& marker : profile->busyMarkers) {
            if (!busy.contains(marker))
                busy.append(marker);
        }
    }
    return {AgentKind::unknown,
            QStringLiteral("Agent"),
            QStringLiteral("kc"),
            QStringLiteral("Agent"),
            QStringLiteral("terminal"),
            {},
            {},
            {},
            busy,
            {},
            QStringLiteral("\u276F"),
            false,
            std::nullopt,
            false,
            false,
            false,
            {QStringLiteral("Escape")},
            false};
}

// Dot and dash are deliberately absent: processTreeTokens handles dots itself, and markers such as
// "qwen-code" must survive as one token.
bool isTokenSeparator(QChar c) {
    static const QString separators = QStringLiteral(" \t\n\r/\\:=,'\"()[]{}");
    return separators.contains(c);
}

} // namespace

const AgentProfile& AgentProfile::claude() {
    static const AgentProfile profile = makeClaude();
    return profile;
}

const AgentProfile& AgentProfile::codex() {
    static const AgentProfile profile = makeCodex();
    return profile;
}

const AgentProfile& AgentProfile::gemini() {
    static const AgentProfile profile = makeGemini();
    return profile;
}

const AgentProfile& AgentProfile::qwen() {
    static const AgentProfile profile = makeQwen();
    return profile;
}

const AgentProfile& AgentProfile::grok() {
    static const AgentProfile profile = makeGrok();
    return profile;
}

const AgentProfile& AgentProfile::unknown() {
    static const AgentProfile profile = makeUnknown();
    return profile;
}

// The list holds copies of the presets. A profile found through it therefore has another address
// than the one its accessor returns, so compare profiles by kind or by value, never by pointer.
const QList<AgentProfile>& AgentProfile::known() {
    static const QList<AgentProfile> profiles{claude(), codex(), qwen(), gemini(), grok()};
    return profiles;
}

const QList<AgentKind>& AgentProfile::resumableNonClaudeKinds() {
    static const QList<AgentKind> kinds{AgentKind::codex, AgentKind::gemini, AgentKind::qwen};
    return kinds;
}

// The switch has no default, so a compiler can warn when a new AgentKind is left out; unknown
// falls through to the return at the end.
const AgentProfile& AgentProfile::forKind(AgentKind kind) {
    switch (kind) {
    case AgentKind::claude:
        return claude();
    case AgentKind::codex:
        return codex();
    case AgentKind::gemini:
        return gemini();
    case AgentKind::qwen:
        return qwen();
    case AgentKind::grok:
        return grok();
    case AgentKind::unknown:
        break;
    }
    return unknown();
}

// Splits the text at separators and returns its lower-case pieces, adding for a piece with a dot
// the part before the first dot. "node /opt/gemini.js" gives "node", "opt", "gemini.js" and
// "gemini", so a script file counts as the agent it is named after.
QSet<QString> AgentProfile::processTreeTokens(const QString& processTree) {
    QSet<QString> tokens;
    qsizetype start = 0;
    const auto addPiece = [&](qsizetype end) {
        if (end > start) {
            const QString piece = processTree.sliced(start, end - start).toLower();
            tokens.insert(piece);
            const qsizetype dot = piece.indexOf(QLatin1Char('.'));
            // A dot at the very start adds nothing: ".claude" stays whole, so a settings directory
            // in an argument does not look like the agent claude.
            if (dot > 0)
                tokens.insert(piece.first(dot));
        }
        // Moves on even when the piece was empty, as between two separators in a row.
        start = end + 1;
    };
    for (qsizetype i = 0; i < processTree.size(); ++i) {
        if (isTokenSeparator(processTree.at(i)))
            addPiece(i);
    }
    // The last piece has no separator behind it and would be lost without this call.
    addPiece(processTree.size());
    return tokens;
}

// Goes from the strongest evidence to the weakest and returns at the first stage that matches, so
// an old banner in the scrollback cannot overrule a running command. An absent or blank command
// and an absent or empty tree just skip their stage.
const AgentProfile& AgentProfile::identify(const std::optional<QString>& currentCommand,
                                           const std::optional<QString>& processTree,
                                           const QString& strippedScrollbackTail) {
    const QString command = currentCommand ? currentCommand->trimmed().toLower() : QString();
    if (!command.isEmpty()) {
        for (const AgentProfile& profile : known()) {
            for (const QString& name : profile.foregroundCommands) {
                // The whole command must match, ignoring case. An interpreter such as node matches
                // no preset and leaves the choice to the process tree.
                if (name.toLower() == command)
                    return profile;
            }
        }
    }

    if (processTree && !processTree->isEmpty()) {
        const QSet<QString> tokens = processTreeTokens(*processTree);
        bool claudeSeen = false;
        for (const AgentProfile& profile : known()) {
            for (const QString& marker : profile.processTreeMarkers) {
                // Compares whole tokens, not substrings, so "claudette" is not claude. Tokens are
                // lower case, hence a marker with a capital letter would never match.
                if (!tokens.contains(marker))
                    continue;
                // Claude Code's markers include the launcher kc, which may merely relay another
                // agent; any other agent named in the tree wins.
                if (profile.kind != AgentKind::claude)
                    return profile;
                // Only noted, because claude comes first in known() and returning here would hide
                // the others. A tree with "kc" and "codex" gives Codex; one with "kc" alone ends
                // as Claude Code after the loop.
                claudeSeen = true;
            }
        }
        if (claudeSeen)
            return claude();
    }

    // Banners match as case-sensitive substrings. If the text holds banners of two agents, the
    // order of known() decides, not which of them appeared last.
    for (const AgentProfile& profile : known()) {
        for (const QString& banner : profile.bannerMarkers) {
            if (strippedScrollbackTail.contains(banner))
                return profile;
        }
    }
    return unknown();
}

} // namespace pelicarte
