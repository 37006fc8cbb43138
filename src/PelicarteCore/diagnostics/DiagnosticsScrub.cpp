#include "PelicarteCore/diagnostics/DiagnosticsScrub.h"

#include <QList>
#include <QRegularExpression>

namespace pelicarte::DiagnosticsScrub {

namespace {

struct Replacement {
    QRegularExpression pattern;
    QString replacement;
};

// Applied in order, each over the previous step's result.
const QList<Replacement>& replacements() {
    static const QList<Replacement> steps = [] {
        const auto step = [](const char* pattern, const char* replacement) {
            return Replacement{QRegularExpression(QString::fromUtf8(pattern),
                                                  QRegularExpression::UseUnicodePropertiesOption),
                               QString::fromUtf8(replacement)};
        };
        return QList<Replacement>{
            step(R"(-----BEGIN[^-]*PRIVATE KEY-----[\s\S]*?-----END[^-]*PRIVATE KEY-----)",
                 "[REDACTED PRIVATE KEY]"),
            step(R"(-----BEGIN[^-]*PRIVATE KEY-----[\s\S]*)", "[REDACTED PRIVATE KEY (truncated)]"),
            step(R"((?i)([a-z][a-z0-9+.\-]*://[^/\s:@]+:)([^@\s]+)(@[^\s/:@]+))",
                 "\\1[REDACTED]\\3"),
            step(R"((?i)(authorization\s*[:=]\s*)([^\r\n]+))", "\\1[REDACTED]"),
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

} // namespace

QString scrub(const QString& text) {
    QString result = text;
    for (const Replacement& step : replacements()) {
        if (step.pattern.isValid())
            result.replace(step.pattern, step.replacement);
    }
    return result;
}

} // namespace pelicarte::DiagnosticsScrub
