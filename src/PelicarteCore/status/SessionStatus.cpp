#include "PelicarteCore/status/SessionStatus.h"

#include "PelicarteCore/json/CaseNames.h"
#include "PelicarteCore/status/AwaitingPrompt.h"
#include "PelicarteCore/status/ScreenText.h"
#include "PelicarteCore/tmux/AgentProfile.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace pelicarte::SessionStatus {

namespace {

constexpr CaseNames<AwaitingState, 5> awaitingStateNames{{u"agentBusy", u"agentAwaitingDecision",
                                                          u"agentReady", u"agentReadyUserTyping",
                                                          u"shellAfterAgent"}};
constexpr CaseNames<CLIKind, 6> cliKindNames{
    {u"claude", u"codex", u"gemini", u"qwen", u"grok", u"unknown"}};

constexpr qsizetype recentLineLimit = 40;
constexpr qsizetype brailleWindow = 200;
constexpr qsizetype closedConnectionWindow = 10;
constexpr qsizetype idlePromptWindow = 15;

constexpr std::array<QStringView, 19> agentTraceMarkers = {u"❯",
                                                           u"›",
                                                           u"Type your message",
                                                           u"esc to interrupt",
                                                           u"bypass permissions",
                                                           u"claude doctor",
                                                           u"/clear to save",
                                                           u"shift+tab to cycle",
                                                           u"Running kc in tmux session",
                                                           u"Running kx in tmux session",
                                                           u"Running kg in tmux session",
                                                           u"Running kq in tmux session",
                                                           u"Welcome to Claude Code",
                                                           u"OpenAI Codex",
                                                           u"Gemini CLI",
                                                           u"Antigravity CLI",
                                                           u"Qwen Code",
                                                           u"KCSSH_TMUX_SESSION=",
                                                           u"kctmux: session not found"};

constexpr std::array<QStringView, 4> borderGlyphs = {u"│", u"┃", u"║", u"|"};
constexpr std::array<QStringView, 5> chromePhrases = {u"bypass permissions", u"shift+tab to cycle",
                                                      u"type your message", u"esc to interrupt",
                                                      u"ctrl+"};
constexpr std::array<QStringView, 6> loginNoisePhrases = {
    u"login:",           u"password:",
    u"last login:",      u"welcome to ubuntu",
    u"welcome to macos", u"system information as of"};

bool isPromptSign(QStringView character) {
    return character == u"$" || character == u"#" || character == u">" || character == u"%";
}

bool isRuleScalar(char32_t c) {
    switch (c) {
    case U'─':
    case U'━':
    case U'═':
    case U'-':
    case U'_':
    case U'=':
    case U'•':
    case U'·':
    case U'│':
    case U'┃':
    case U' ':
        return true;
    default:
        return false;
    }
}

bool containsAny(QStringView text, const QStringList& markers) {
    for (const QString& marker : markers) {
        if (text.contains(marker))
            return true;
    }
    return false;
}

bool isBraille(QChar c) {
    return c.unicode() >= 0x2800 && c.unicode() <= 0x28FF;
}

// A spinner is drawn as one or two Braille glyphs in a row beside words ("⠙ compiling"). A line
// with more Braille than that is art, such as a logo drawn in Braille on a fresh screen.
bool showsBrailleSpinner(QStringView text) {
    for (const QStringView line : text.split(u'\n')) {
        const auto count = std::count_if(line.begin(), line.end(), isBraille);
        if (count == 0 || count > 2)
            continue;
        const auto first = std::find_if(line.begin(), line.end(), isBraille);
        const bool oneRun = count == 1 || isBraille(*(first + 1));
        const bool besideText =
            std::any_of(line.begin(), line.end(), [](QChar c) { return c.isLetterOrNumber(); });
        if (oneRun && besideText)
            return true;
    }
    return false;
}

std::optional<QStringView> lastNonEmpty(const QStringList& lines) {
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->isEmpty())
            return QStringView(*it);
    }
    return std::nullopt;
}

bool showsClosedConnection(const QStringList& recent) {
    const qsizetype from = qMax<qsizetype>(0, recent.size() - closedConnectionWindow);
    for (qsizetype i = from; i < recent.size(); ++i) {
        const QString& line = recent[i];
        if (line.contains(u"closed by remote host") ||
            (line.contains(u"Connection to ") && line.contains(u" closed")))
            return true;
    }
    return false;
}

QStringList promptGlyphs(const QString& profileGlyph) {
    if (profileGlyph == u"❯")
        return {QStringLiteral("❯"), QStringLiteral("›")};
    return {profileGlyph, QStringLiteral("❯"), QStringLiteral("›")};
}

std::optional<AwaitingState> idlePromptOnScreen(const QStringList& recent,
                                                const QStringList& glyphs,
                                                bool inputDraftIsDimGhost) {
    const qsizetype from = qMax<qsizetype>(0, recent.size() - idlePromptWindow);
    for (qsizetype i = recent.size() - 1; i >= from; --i) {
        if (recent[i].isEmpty())
            continue;
        if (const auto state = idlePromptState(recent[i], glyphs, inputDraftIsDimGhost))
            return state;
    }
    return std::nullopt;
}

// The last step: a shell prompt sign at the very end after an agent was here.
std::optional<AwaitingState> trailingShellSign(const QStringList& recent, bool agentWasHere) {
    const auto last = lastNonEmpty(recent);
    if (!last)
        return std::nullopt;
    const QStringView character = ScreenText::lastCharacter(ScreenText::fullyTrimmed(*last));
    if (character.isEmpty() || !isPromptSign(character) || !agentWasHere)
        return std::nullopt;
    return AwaitingState::shellAfterAgent;
}

} // namespace

QString rawValue(AwaitingState state) {
    return awaitingStateNames.name(state);
}

std::optional<AwaitingState> awaitingStateFromRawValue(QStringView raw) {
    return awaitingStateNames.parse(raw);
}

QString rawValue(CLIKind kind) {
    return cliKindNames.name(kind);
}

std::optional<CLIKind> cliKindFromRawValue(QStringView raw) {
    return cliKindNames.parse(raw);
}

QString stripANSI(QStringView text) {
    return ScreenText::stripEscapes(text);
}

QString stripANSI(const QString& text) {
    return text.contains(QChar(0x1b)) ? ScreenText::stripEscapes(text) : text;
}

bool strippedTextContainsAgentTraces(QStringView strippedText) {
    return ScreenText::containsAny(strippedText, agentTraceMarkers);
}

bool scrollbackContainsAgentTraces(QStringView rawTail) {
    return strippedTextContainsAgentTraces(stripANSI(rawTail));
}

bool isTmuxStatusBar(QStringView line) {
    if (!line.startsWith(u'[') || !line.contains(u':') || !line.contains(u'*'))
        return false;
    const QStringView end = ScreenText::lastCharacters(line, 20);
    if (!end.contains(u':') || !end.contains(u'-'))
        return false;
    const QStringView last = ScreenText::lastCharacter(line);
    return last.size() == 1 && last[0] >= u'0' && last[0] <= u'9';
}

QStringList recentClassificationLines(const QString& tail) {
    return recentLinesOfStripped(stripANSI(tail));
}

QStringList recentLinesOfStripped(QStringView stripped) {
    // Walk from the bottom: only the last 40 lines that survive the status-bar rule matter. Blank
    // rows below the last text do not count, so a screen drawn at the top of a tall pane is read.
    QStringList kept;
    qsizetype end = stripped.size();
    while (kept.size() < recentLineLimit) {
        const qsizetype newline = end > 0 ? stripped.lastIndexOf(u'\n', end - 1) : -1;
        const QStringView line =
            ScreenText::trimmed(stripped.sliced(newline + 1, end - newline - 1));
        if (!isTmuxStatusBar(line) && !(kept.isEmpty() && line.isEmpty()))
            kept.append(line.toString());
        if (newline < 0)
            break;
        end = newline;
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

QString recentText(const QStringList& recentLines) {
    return recentLines.join(u'\n');
}

bool atShellPrompt(const QStringList& recentLines) {
    const auto last = lastNonEmpty(recentLines);
    return last && *last != u">" && isBareShellOrLoginNoise(*last);
}

QStringView stripBoxBorder(QStringView line) {
    QStringView rest = ScreenText::trimmed(line);
    for (const QStringView glyph : borderGlyphs) {
        if (rest.startsWith(glyph)) {
            rest = ScreenText::trimmed(rest.sliced(glyph.size()));
            break;
        }
    }
    for (const QStringView glyph : borderGlyphs) {
        if (rest.endsWith(glyph)) {
            rest = ScreenText::trimmed(rest.chopped(glyph.size()));
            break;
        }
    }
    return rest;
}

bool looksLikeChrome(QStringView line) {
    if (line.isEmpty() || line == u"❯" || line == u"›")
        return true;
    const QString lower = line.toString().toLower();
    if (ScreenText::containsAny(lower, chromePhrases))
        return true;
    for (const char32_t scalar : line.toUcs4()) {
        if (!isRuleScalar(scalar))
            return false;
    }
    return true;
}

bool isBareShellOrLoginNoise(QStringView line) {
    if (line.size() == 1 && isPromptSign(line))
        return true;
    const QString lower = line.toString().toLower();
    if (lower == u"logout" || ScreenText::containsAny(lower, loginNoisePhrases))
        return true;
    if (lower.contains(u"connection to ") && lower.contains(u"closed"))
        return true;
    if (!isPromptSign(ScreenText::lastCharacter(line)))
        return false;
    static const QRegularExpression promptWord(QStringLiteral("\\A[a-zA-Z]+[-.0-9]*[$#%>]\\z"));
    return line.contains(u'@') || line.contains(u'~') || promptWord.match(line).hasMatch();
}

std::optional<AwaitingState> idlePromptState(QStringView line, const QStringList& glyphs,
                                             bool inputDraftIsDimGhost) {
    const QStringView content = stripBoxBorder(line);
    for (const QString& glyph : glyphs) {
        if (content == glyph)
            return AwaitingState::agentReady;
        if (!content.startsWith(glyph))
            continue;
        QStringView rest = content.sliced(glyph.size());
        if (rest.startsWith(u' '))
            rest = rest.sliced(1);
        const bool typed = !ScreenText::trimmed(rest).isEmpty() && !inputDraftIsDimGhost;
        return typed ? AwaitingState::agentReadyUserTyping : AwaitingState::agentReady;
    }
    return std::nullopt;
}

std::optional<AwaitingState> detect(const DetectInput& input) {
    const QString strippedTail = stripANSI(input.scrollbackTail);
    const QStringList recent = recentLinesOfStripped(strippedTail);
    return detectRead(
        {recent, noticesOfLines(recent),
         AgentProfile::identify(input.currentCommand, input.processTree, strippedTail),
         !input.hasEverSeenAgent && strippedTextContainsAgentTraces(strippedTail),
         input.hasEverSeenAgent, input.inputDraftIsDimGhost, input.agentProcessAlive});
}

std::optional<AwaitingState> detectRead(const ReadScreen& screen) {
    const auto& [recent, notices, profile, showsAgentTraces, hasEverSeenAgent, inputDraftIsDimGhost,
                 agentProcessAlive] = screen;
    if (agentProcessAlive == false && hasEverSeenAgent)
        return AwaitingState::shellAfterAgent;
    const QString text = recentText(recent);
    const bool shell = atShellPrompt(recent);

    if (classifyAwaitingDecision(recent, notices, shell))
        return AwaitingState::agentAwaitingDecision;
    if (!shell && containsAny(text, profile.busyMarkers))
        return AwaitingState::agentBusy;
    if (!shell && showsBrailleSpinner(ScreenText::lastCharacters(text, brailleWindow)))
        return AwaitingState::agentBusy;
    const bool agentSeen = hasEverSeenAgent || showsAgentTraces;
    if (agentSeen && showsClosedConnection(recent))
        return AwaitingState::shellAfterAgent;
    if (const auto idle =
            idlePromptOnScreen(recent, promptGlyphs(profile.promptGlyph), inputDraftIsDimGhost))
        return idle;
    if (!shell && (text.contains(u"Type your message") || text.contains(u"bypass permissions on")))
        return AwaitingState::agentReady;
    return trailingShellSign(recent, agentSeen);
}

CLIKind identifyCLI(const QString& scrollbackTail) {
    const AgentProfile& profile =
        AgentProfile::identify(std::nullopt, std::nullopt, stripANSI(scrollbackTail));
    return cliKindFromRawValue(agentKindText(profile.kind)).value_or(CLIKind::unknown);
}

AliveDebounce debounceAgentAlive(std::optional<bool> current, int priorConsecutiveDead) {
    if (current != false)
        return {current, 0};
    const int dead = priorConsecutiveDead + 1;
    const std::optional<bool> effective =
        dead >= agentDeadConfirmationThreshold ? std::optional<bool>(false) : std::nullopt;
    return {effective, qMin(dead, agentDeadConfirmationThreshold)};
}

} // namespace pelicarte::SessionStatus
