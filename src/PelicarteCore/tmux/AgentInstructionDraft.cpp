/*
 * Checks a local instruction draft, describes it beside the current remote file, and builds the
 * shell commands that put it in place. Copying and saving go through the same validation, while
 * the preview accepts any draft. The remote steps depend on order: the directory must exist before
 * the upload, and the install command moves the uploaded file over the final one. Install and
 * cleanup both derive the file name from the upload path, so they must be given the same path.
 * Nothing here runs a command or touches a file.
 */
#include "PelicarteCore/tmux/AgentInstructionDraft.h"

#include <QLocale>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace pelicarte::AgentInstructionDraft {

namespace {

const QString displayPath = QStringLiteral("~/.claude/CLAUDE.md");

// Works on single UTF-16 units, so letters stored as surrogate pairs are dropped, while accented
// letters such as "é" stay.
QString kept(const QString& text, const QString& extra) {
    QString result;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || extra.contains(c))
            result.append(c);
    }
    return result;
}

// The result is pasted between double quotes in shell commands, where a quote, "$" or backtick
// would be read by the shell; this filter removes them.
QString remoteSafeFileName(const QString& name) {
    return kept(name, QStringLiteral(".-_"));
}

QString uploadedName(const QString& uploadPath) {
    // Only the last path component counts, as the commands add the ".claude" directory themselves:
    // ".claude/.CLAUDE.md.pelicarte-a1.tmp" gives ".CLAUDE.md.pelicarte-a1.tmp".
    const QStringList parts = uploadPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return remoteSafeFileName(parts.isEmpty() ? uploadPath : parts.last());
}

qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Decimal units as file sizes are usually shown: "512 bytes", "2 KB", "1.5 MB", "3.25 GB".
QString fileSize(qint64 bytes) {
    const QLocale locale;
    if (bytes < 1000)
        return locale.toString(bytes) +
               (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes) / 1000;
    int unit = 0;
    // The limit of 4 keeps the index on the last unit, "PB", however large the value is.
    while (value >= 1000 && unit < 4) {
        value /= 1000;
        ++unit;
    }
    const int decimals = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
    QString number = locale.toString(value, 'f', decimals);
    // Only an all-zero fraction is removed: 2,000,000 bytes give "2.0" and then "2 MB", but
    // 2,500,000,000 stay "2.50 GB". The locale's own decimal point is used, or the match would
    // fail where it is a comma.
    if (decimals > 0) {
        const QString zero = locale.decimalPoint() + QString(decimals, u'0');
        if (number.endsWith(zero))
            number.chop(zero.size());
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString beforeSummary(const AgentInstructionReadinessRow::State& state) {
    if (!state.isPresent) {
        return QStringLiteral("No Claude Code global instruction file was found at ") +
               displayPath + QLatin1Char('.');
    }
    const QLocale locale;
    QString summary = QStringLiteral("A Claude Code global instruction file exists at ") +
                      displayPath + QStringLiteral(": ") +
                      fileSize(std::max<qint64>(state.sizeBytes, 0));
    if (state.modifiedAt) {
        summary += QStringLiteral(", changed ") +
                   locale.toString(state.modifiedAt->toLocalTime(), QLocale::ShortFormat);
    }
    return summary + QStringLiteral(". Its contents were not read.");
}

QString afterSummary(const QString& draft) {
    const QString trimmed = draft.trimmed();
    qsizetype lines = 0;
    // Blank lines are left out of the line count, yet their line breaks count as characters: "a",
    // an empty line and "b" make 2 lines and 4 characters.
    for (const QString& line : trimmed.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            ++lines;
    }
    return QStringLiteral("Your local draft has ") + QString::number(lines) +
           (lines == 1 ? QStringLiteral(" line") : QStringLiteral(" lines")) +
           QStringLiteral(" and ") + QString::number(graphemeCount(trimmed)) +
           QStringLiteral(" characters. It is stored in this Settings panel only.");
}

AgentInstructionDraftPayload payload(const QString& draft) {
    if (const auto message = validationMessage(draft))
        return {false, *message};
    return {true, draft.trimmed()};
}

} // namespace

std::optional<QString> validationMessage(const QString& draft) {
    const QString trimmed = draft.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Add at least one instruction before marking this draft ready.");
    // Both sides are trimmed, so added spaces or line breaks around the starter text do not make
    // it a draft of the user's own.
    if (trimmed == starterText.trimmed())
        return QStringLiteral("Replace the starter text with your own Claude Code instruction "
                              "before marking this draft ready.");
    return std::nullopt;
}

// An emptied draft differs from the starter text too, so resetting it also asks for confirmation.
bool requiresResetConfirmation(const QString& draft) {
    return draft.trimmed() != starterText.trimmed();
}

AgentInstructionDraftCopyPayload copyPayload(const QString& draft) {
    return payload(draft);
}

AgentInstructionDraftSavePayload savePayload(const QString& draft) {
    return payload(draft);
}

AgentInstructionDraftPreview preview(const QString& draft,
                                     const AgentInstructionReadinessRow::State& currentState) {
    return {provider, beforeSummary(currentState), afterSummary(draft),
            QStringLiteral("Preview only: Pelicarte has not changed ~/.claude/CLAUDE.md.")};
}

QString remoteTemporaryUploadPath(const QString& token) {
    // A token "a1/b$2" is reduced to "a1b2". The file sits in the same directory as the final one,
    // where the install command looks for it.
    return QStringLiteral(".claude/.CLAUDE.md.pelicarte-") + kept(token, QStringLiteral("-_")) +
           QStringLiteral(".tmp");
}

QString remoteInstallCommand(const QString& uploadPath) {
    const QString name = uploadedName(uploadPath);
    // With no old file the "if" succeeds and the move runs. If copying the old file or restricting
    // the backup fails, the "if" fails and "&&" stops before the move, leaving the old file in
    // place. The backup name joins a UTC time to the upload name, so installs within one second
    // stay apart when their tokens differ.
    return QStringLiteral(
               R"(if [ -f "$HOME/.claude/CLAUDE.md" ]; then backup="$HOME/.claude/CLAUDE.md.pelicarte-backup-$(date -u +%Y%m%dT%H%M%SZ)-)") +
           name +
           QStringLiteral(
               R"(" && cp -p "$HOME/.claude/CLAUDE.md" "$backup" && chmod 600 "$backup"; fi && mv "$HOME/.claude/)") +
           name +
           QStringLiteral(R"(" "$HOME/.claude/CLAUDE.md" && chmod 600 "$HOME/.claude/CLAUDE.md")");
}

// With -f a missing file is no error, so this can also run after a successful install has moved
// the upload away.
QString remoteCleanupCommand(const QString& uploadPath) {
    return QStringLiteral(R"(rm -f "$HOME/.claude/)") + uploadedName(uploadPath) + QLatin1Char('"');
}

} // namespace pelicarte::AgentInstructionDraft
