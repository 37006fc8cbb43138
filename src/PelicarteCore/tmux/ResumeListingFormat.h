#pragma once

#include "PelicarteCore/tmux/KCRScriptParser.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <limits>
#include <optional>

namespace pelicarte::ResumeListingFormat {

// Text rules shared by the resume-listing parsers. A blank is a space separator or a tab; white
// space adds the line and paragraph breaks; a word is a run of characters that are not white
// space.
bool isBlank(QChar c);
bool isWhiteSpace(QChar c);
QString trimBlanks(QStringView text);
QString trimWhiteSpace(QStringView text);
// The words in order, at most `limit` of them.
QList<QString> words(QStringView text, qsizetype limit = std::numeric_limits<qsizetype>::max());
// The same words as views into text, for readers that copy none of them.
QList<QStringView> wordViews(QStringView text,
                             qsizetype limit = std::numeric_limits<qsizetype>::max());
// One or more ASCII digits with an optional sign, within 64 bits.
std::optional<qint64> decimalInteger(QStringView word);
QString withoutQuotes(QString text);

// What a listing's command line names.
struct ResumeCommand {
    QString sessionId;
    std::optional<QString> ownerUser;
    std::optional<QString> resumeProfile;
};

// Reads a command line, given the pending subtitle; nothing when the line names no conversation.
using CommandReader = std::function<std::optional<ResumeCommand>(
    const QString& line, const std::optional<QString>& pendingSubtitle)>;

// The layout both listings share: "## " headings, "#" comments and command lines.
QList<KCRScriptParser::Entry> parse(const QString& text, AgentKind agentKind,
                                    const CommandReader& readCommand);

} // namespace pelicarte::ResumeListingFormat
