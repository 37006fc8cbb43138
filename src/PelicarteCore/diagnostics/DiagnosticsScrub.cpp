#include "PelicarteCore/diagnostics/DiagnosticsScrub.h"

#include <QList>
#include <QRegularExpression>

#include <utility>

namespace pelicarte::DiagnosticsScrub {

namespace {

// A piece of the text put in place of a match: a group of the match, or literal text.
struct ReplacementPiece {
    int group = -1;
    QString text;
};

struct Replacement {
    QRegularExpression pattern;
    QList<ReplacementPiece> pieces;
};

// "\\N" keeps group N (one digit); everything else is literal.
QList<ReplacementPiece> replacementPieces(const char* replacement) {
    QList<ReplacementPiece> pieces;
    QString text;
    for (const char* c = replacement; *c; ++c) {
        if (c[0] == '\\' && c[1] >= '0' && c[1] <= '9') {
            if (!text.isEmpty())
                pieces.append(ReplacementPiece{-1, std::exchange(text, {})});
            pieces.append(ReplacementPiece{c[1] - '0', {}});
            ++c;
        } else {
            text += QLatin1Char(*c);
        }
    }
    if (!text.isEmpty())
        pieces.append(ReplacementPiece{-1, text});
    return pieces;
}

// Applied in order, each over the previous step's result.
const QList<Replacement>& replacements() {
    static const QList<Replacement> steps = [] {
        const auto step = [](const char* pattern, const char* replacement) {
            return Replacement{QRegularExpression(QString::fromUtf8(pattern),
                                                  QRegularExpression::UseUnicodePropertiesOption),
                               replacementPieces(replacement)};
        };
        return QList<Replacement>{
            step(R"(-----BEGIN[^-]*PRIVATE KEY-----[\s\S]*?-----END[^-]*PRIVATE KEY-----)",
                 "[REDACTED PRIVATE KEY]"),
            step(R"(-----BEGIN[^-]*PRIVATE KEY-----[\s\S]*)", "[REDACTED PRIVATE KEY (truncated)]"),
            step(R"((?i)([a-z][a-z0-9+.\-]*://[^/\s:@]+:)([^@\s]+)(@[^\s/:@]+))",
                 "\\1[REDACTED]\\3"),
            step(R"((?i)(authorization\s*[:=]\s*)([^\r\n]+))", "\\1[REDACTED]"),
            step(R"((?i)((?:set-)?cookie\s*[:=]\s*)([^\r\n]+))", "\\1[REDACTED]"),
            step(R"((?i)(norvanta_session=)([^;\s&"']+))", "\\1[REDACTED]"),
            // An access key id with its secret key later on the same line.
            step(
                R"(\b(?:AKIA|ASIA)[0-9A-Z]{16}\b([^\r\n]{0,40}?)(?<![A-Za-z0-9/+=])[A-Za-z0-9/+=]{40}(?![A-Za-z0-9/+=]))",
                "[REDACTED TOKEN]\\1[REDACTED TOKEN]"),
            step(R"(\b(?:AKIA|ASIA)[0-9A-Z]{16}\b)", "[REDACTED TOKEN]"),
            step(R"((?i)((?:secret_)?access_key)("?\s*[:=]\s*)("[^"]*"|'[^']*'|\S+))",
                 "\\1\\2[REDACTED]"),
            step(R"((?i)(bearer\s+)([A-Za-z0-9._~+/=\-]{16,}))", "\\1[REDACTED]"),
            step(
                R"((?i)(password|passphrase|secret|token|api[_-]?key)("?\s*[:=]\s*)("[^"]*"|'[^']*'|\S+))",
                "\\1\\2[REDACTED]"),
            step(
                R"(\b(?:sk-[A-Za-z0-9_\-]{12,}|xox[A-Za-z]-[A-Za-z0-9\-]{10,}|ghp_[A-Za-z0-9]{20,}|github_pat_[A-Za-z0-9_]{20,}))",
                "[REDACTED TOKEN]"),
        };
    }();
    return steps;
}

// What QString::replace makes of the step, built in one pass: replace copies the text more often,
// and has every match check the whole text for broken UTF-16 again.
QString replaced(const QString& text, const Replacement& step,
                 QRegularExpression::MatchOptions options) {
    QRegularExpressionMatchIterator matches =
        step.pattern.globalMatch(text, 0, QRegularExpression::NormalMatch, options);
    if (!matches.hasNext())
        return text;
    const QStringView all(text);
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += all.sliced(copied, match.capturedStart() - copied);
        for (const ReplacementPiece& piece : step.pieces) {
            if (piece.group < 0)
                result += piece.text;
            else
                result += match.capturedView(piece.group);
        }
        copied = match.capturedEnd();
    }
    result += all.sliced(copied);
    return result;
}

// Matching refuses text that holds half of a character (a lone surrogate, as a cut can leave),
// which would leave every secret in it: such halves become U+FFFD first.
QString withWholeCharacters(const QString& text) {
    if (text.isValidUtf16())
        return text;
    QString whole = text;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (whole[i].isHighSurrogate() && i + 1 < whole.size() && whole[i + 1].isLowSurrogate())
            ++i;
        else if (whole[i].isSurrogate())
            whole[i] = QChar::ReplacementCharacter;
    }
    return whole;
}

} // namespace

QString scrub(const QString& text) {
    // The text is made valid once: the replacements keep whole characters, so every step's text
    // is as valid as the first and need not be checked again.
    QString result = withWholeCharacters(text);
    for (const Replacement& step : replacements()) {
        if (step.pattern.isValid())
            result = replaced(result, step, QRegularExpression::DontCheckSubjectStringMatchOption);
    }
    return result;
}

} // namespace pelicarte::DiagnosticsScrub
