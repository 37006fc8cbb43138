/*
 * Turns a request to copy a session into shell text, and the text that script prints into a
 * Success or a Failure. buildScript checks the input, then puts one quoted variable per value
 * ahead of the fixed script text; parseResult looks for DUP_OK, DUP_ERR and DUP_DIR lines among
 * whatever else was printed. Nothing here runs the script or keeps state between the two calls, so
 * the caller carries the text across. The variable names and markers are a contract with the
 * script text and must change on both sides together.
 */
#include "PelicarteCore/tmux/DuplicateSession.h"

#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxScripts.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

#include <algorithm>

namespace pelicarte::DuplicateSession {

namespace {

// Gives one shell line such as NEW_UUID='…'. The value sits inside single quotes, so it goes
// through escape first; a bare quote in it would end the word early.
QString assignment(const char* name, const QString& value) {
    return QLatin1String(name) + QStringLiteral("='") + TmuxCommands::escape(value) +
           QLatin1Char('\'');
}

bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The size check narrows what fromString accepts: that also reads the form in braces, which has 38
// characters, while only the plain 36-character form may pass here. The all-zero UUID is refused
// too, as it counts as null.
bool isUsable(const Input& input) {
    const QString& dir = input.originalWorkingDirectory;
    const QString& name = input.newTmuxSession;
    return dir.startsWith(QLatin1Char('/')) && dir != QLatin1String("/") &&
           !QUuid::fromString(input.newConversationId).isNull() &&
           input.newConversationId.size() == 36 && !name.isEmpty() &&
           std::none_of(name.begin(), name.end(), [](QChar c) { return c.isSpace(); });
}

QStringList markerLines(const QString& output) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\r\x0B\x0C\u0085\u2028\u2029]"));
    QStringList lines;
    for (const QString& raw : output.split(breaks, Qt::SkipEmptyParts)) {
        qsizetype begin = 0;
        qsizetype end = raw.size();
        while (begin < end && isBlank(raw[begin]))
            ++begin;
        while (end > begin && isBlank(raw[end - 1]))
            --end;
        if (end > begin)
            lines.append(raw.mid(begin, end - begin));
    }
    return lines;
}

// Reads the key=value words after the marker, which is why the loop starts at 1. Only the first
// equals sign splits, so "branch=a=b" gives branch the value "a=b". A value ends at a space, and a
// repeated key keeps its last value.
QHash<QString, QString> fields(const QString& line) {
    QHash<QString, QString> result;
    const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const qsizetype equals = pieces[i].indexOf(QLatin1Char('='));
        if (equals >= 0)
            result.insert(pieces[i].left(equals), pieces[i].mid(equals + 1));
    }
    return result;
}

} // namespace

QString rawValue(Transcript transcript) {
    return transcript == Transcript::forked ? QStringLiteral("forked") : QStringLiteral("fresh");
}

std::optional<Transcript> transcriptFromRawValue(const QString& value) {
    if (value == QLatin1String("forked"))
        return Transcript::forked;
    if (value == QLatin1String("fresh"))
        return Transcript::fresh;
    return std::nullopt;
}

std::optional<QString> buildScript(const Input& input) {
    if (!isUsable(input)) {
        return std::nullopt;
    }
    // The assignments come first so that they are set when the script text after them runs. A
    // missing original id becomes an empty ORIG_UUID, not an unset variable.
    const QStringList prologue{
        assignment("ORIG_CWD", input.originalWorkingDirectory),
        assignment("ORIG_UUID", input.originalConversationId.value_or(QString())),
        assignment("ORIG_TMUX", input.originalTmuxSession),
        assignment("NEW_TMUX", input.newTmuxSession),
        // tmux expands formats in a new session's name and folder. The copy's folder is the
        // original's with "-dup" and a number the script picks, which needs no escaping.
        assignment("NEW_TMUX_ARG", TmuxCommands::formatLiteral(input.newTmuxSession)),
        assignment("NEW_DIR_ARG_STEM",
                   TmuxCommands::formatLiteral(input.originalWorkingDirectory + "-dup")),
        assignment("NEW_UUID", input.newConversationId),
        assignment("RESUME_CMD", input.resumeCommand), assignment("FRESH_CMD", input.freshCommand)};
    const auto text = [](std::string_view bytes) {
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    };
    return prologue.join(QLatin1Char('\n')) + QLatin1Char('\n') + text(tmuxscripts::exactSession) +
           text(tmuxscripts::duplicateSession);
}

// Reads from the last line back, so the latest DUP_OK or DUP_ERR decides and other output is
// passed over. A DUP_OK line lacking tmux or uuid ends the search as a failure; an earlier marker
// is not tried instead.
Result parseResult(const QString& output) {
    const QStringList lines = markerLines(output);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->startsWith(QLatin1String("DUP_OK"))) {
            const auto values = fields(*it);
            if (values.value(QStringLiteral("tmux")).isEmpty() ||
                values.value(QStringLiteral("uuid")).isEmpty()) {
                return Failure{QStringLiteral("malformed_success")};
            }
            QString directory;
            // The folder has a line of its own because fields would cut it at a space: "DUP_DIR
            // /srv/my app" gives "/srv/my app", the 8 skipped characters being the marker and its
            // space. Without such a line the folder stays empty and the result is still a Success.
            for (auto dir = lines.crbegin(); dir != lines.crend(); ++dir) {
                if (dir->startsWith(QLatin1String("DUP_DIR "))) {
                    directory = dir->mid(8);
                    break;
                }
            }
            return Success{values.value(QStringLiteral("tmux")), directory,
                           values.value(QStringLiteral("branch")),
                           values.value(QStringLiteral("uuid")),
                           values.value(QStringLiteral("transcript")) == QLatin1String("forked")
                               ? Transcript::forked
                               : Transcript::fresh};
        }
        if (it->startsWith(QLatin1String("DUP_ERR"))) {
            const auto values = fields(*it);
            return Failure{values.value(QStringLiteral("reason"), QStringLiteral("unknown"))};
        }
    }
    return Failure{QStringLiteral("no_result")};
}

QString projectDirName(const QString& workingDirectory) {
    QString name = workingDirectory;
    return name.replace(QLatin1Char('/'), QLatin1Char('-'))
        .replace(QLatin1Char('.'), QLatin1Char('-'));
}

} // namespace pelicarte::DuplicateSession
