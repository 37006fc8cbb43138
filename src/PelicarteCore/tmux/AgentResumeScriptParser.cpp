/*
 * Parses a resume listing by giving ResumeListingFormat::parse a callback that decodes each
 * command line for one launcher. parseCommandLine sorts the words after the launcher into owner,
 * profile and id, and isSafeToken then has to accept each of them, or the whole line yields
 * nothing.
 */
#include "PelicarteCore/tmux/AgentResumeScriptParser.h"

namespace pelicarte::AgentResumeScriptParser {

QList<KCRScriptParser::Entry> parse(const QString& text, AgentKind agentKind,
                                    const QString& launcher) {
    return ResumeListingFormat::parse(
        text, agentKind, [&launcher](const QString& line, const std::optional<QString>&) {
            return parseCommandLine(line, launcher);
        });
}

bool isSafeToken(const QString& token) {
    if (token.isEmpty())
        return false;
    // Works on whole code points, so a letter outside the basic plane is not judged as two
    // surrogate halves. Letters and numbers of any script pass, not only ASCII.
    for (const char32_t c : token.toUcs4()) {
        if (!QChar::isLetter(c) && !QChar::isNumber(c) && c != U'.' && c != U'_' && c != U'-')
            return false;
    }
    return true;
}

// The words "kxr", "alice", "--profile", "work", "1a2b" with launcher "kxr" give id "1a2b", owner
// "alice" and profile "work". Words before the launcher are ignored.
std::optional<Parsed> parseCommandLine(const QString& line, const QString& launcher) {
    const QList<QString> words = ResumeListingFormat::words(line);
    const qsizetype start = words.indexOf(launcher);
    if (start < 0)
        return std::nullopt;
    QList<QString> positionals;
    std::optional<QString> profile;
    for (qsizetype i = start + 1; i < words.size(); ++i) {
        const QString& word = words.at(i);
        // A "--profile" at the very end has no value and is skipped like any other word that
        // starts with "--".
        if (word == u"--profile" && i + 1 < words.size())
            profile = words.at(++i);
        else if (!word.startsWith(QLatin1String("--")))
            positionals.append(word);
    }
    if (positionals.isEmpty())
        return std::nullopt;
    // The id is the last positional; a single positional is therefore an id without an owner.
    const QString sessionId = positionals.last();
    const std::optional<QString> owner =
        positionals.size() >= 2 ? std::optional(positionals.first()) : std::nullopt;
    if (!isSafeToken(sessionId) || (owner && !isSafeToken(*owner)) ||
        (profile && !isSafeToken(*profile)))
        return std::nullopt;
    return Parsed{sessionId, owner, profile};
}

} // namespace pelicarte::AgentResumeScriptParser
