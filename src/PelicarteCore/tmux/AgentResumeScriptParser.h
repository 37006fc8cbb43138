#pragma once

#include "PelicarteCore/tmux/KCRScriptParser.h"
#include "PelicarteCore/tmux/ResumeListingFormat.h"

namespace pelicarte::AgentResumeScriptParser {

using Parsed = ResumeListingFormat::ResumeCommand;

// Parses the listing of another agent's resume launcher (kxr, kgr, kqr), whose command lines
// carry the launcher word, an optional owner, an optional "--profile <name>" and the id.
QList<KCRScriptParser::Entry> parse(const QString& text, AgentKind agentKind,
                                    const QString& launcher);

// Whether a conversation id, owner or profile may go onto a shell command line: non-empty, and
// only letters, digits, ".", "_" and "-".
bool isSafeToken(const QString& token);

std::optional<Parsed> parseCommandLine(const QString& line, const QString& launcher);

} // namespace pelicarte::AgentResumeScriptParser
