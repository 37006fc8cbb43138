#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace pelicarte {

// Masks passwords, keys, tokens, cookies and key blocks in the short texts that the reading view
// shows from a transcript (tool details above all), keeping the rest character for character so
// the command stays readable. Pure; callable from any thread.
class ReadingSecretRedactor {
public:
    // What surrounds a value: `name=value` and options, `name: value` lines, quoted JSON keys.
    enum class ValueSyntax { assignment, colon, structured };

    static QString redact(const QString& text);

    static const QSet<QString>& credentialNames();

    ReadingSecretRedactor() = delete;

private:
    class Characters;
    struct Range {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    enum class PassKind { capture, header, name, userOption };
    struct Pass {
        const QRegularExpression& expression;
        PassKind kind;
        int group;
        ValueSyntax syntax;
    };

    static const std::vector<Pass>& passes();
    // Absent when the pass matched too often to be trusted.
    static std::optional<QString> runPass(const Pass& pass, const QString& text);

    static std::vector<Range> replaceCapture(int group, const Characters& text,
                                             const std::vector<QRegularExpressionMatch>& matches);
    static std::vector<Range>
    redactHeaderValues(const Characters& text, const std::vector<QRegularExpressionMatch>& matches);
    static std::vector<Range> redactNamedValues(const Characters& text,
                                                const std::vector<QRegularExpressionMatch>& matches,
                                                ValueSyntax syntax);
    static std::vector<Range>
    redactValuesAfterMatches(const Characters& text,
                             const std::vector<QRegularExpressionMatch>& matches);

    static bool isCredentialName(QStringView name);
    static std::optional<Range> valueRange(const Characters& text, Range match, ValueSyntax syntax);
    static bool isPatternSearchArgument(const Characters& text, qsizetype matchStart);
    static std::optional<Range> escapedQuoteValueRange(const Characters& text, qsizetype start);
    static Range quotedValueRange(const Characters& text, std::optional<qsizetype> opener,
                                  qsizetype contentStart, QStringView delimiter,
                                  ValueSyntax syntax);
    static Range shellSubstitutionRange(const Characters& text, qsizetype start, QStringView open,
                                        QStringView close);
    static Range balancedContainerRange(const Characters& text, qsizetype start);
    static std::optional<Range> unquotedValueRange(const Characters& text, qsizetype start,
                                                   ValueSyntax syntax);
    static QString replacing(std::vector<Range> ranges, const QString& text);
};

} // namespace pelicarte
