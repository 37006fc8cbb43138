/*
 * Turns a proposal into either a plan with its question and summary, or a reason for refusal. The
 * entry point at the end checks the kind and finds the server, then hands over to the planner for
 * text, port or default server. Each planner stops at its first failed check and refuses a change
 * that would alter nothing. Nothing is applied here: the result is only a value for the caller to
 * act on.
 */
#include "PelicarteCore/services/LiveDebugMutationPlanner.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace pelicarte::LiveDebugMutationPlanner {

namespace {

const QString openQuote = QStringLiteral("\u201C");
const QString closeQuote = QStringLiteral("\u201D");
const QString arrow = QStringLiteral(" \u2192 ");

// What differs between the text fields, so that one function can check them all. The maximum
// counts characters as the user sees them.
struct TextRule {
    QString label;
    QString current;
    int maximum;
    QString missing;
    bool isName; // host and user names reach ssh's command line
};

// The default case stands for the display name; port and default-server changes are sent elsewhere
// by plan() and do not get here.
TextRule textRule(LiveDebugMutationKind kind, const DiagnosticsServerSummary& server) {
    switch (kind) {
    case LiveDebugMutationKind::setServerHostname:
        return {QStringLiteral("address"), server.hostname, 253,
                QStringLiteral("missing address value"), true};
    case LiveDebugMutationKind::setServerUsername:
        return {QStringLiteral("username"), server.username, 64,
                QStringLiteral("missing username value"), true};
    default:
        return {QStringLiteral("name"), server.displayName, 80,
                QStringLiteral("missing name value"), false};
    }
}

// Format characters are invisible and can reorder the text around them, as U+202E does, so the
// question shown to the user could read differently from the value applied.
bool isControlOrFormat(char32_t scalar) {
    const auto category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool hasInvalidCharacters(const QString& value, bool isName) {
    // Whole code points are tested, since a character beyond U+FFFF is two units in a QString and
    // neither half has the category of the whole.
    const QList<uint> scalars = value.toUcs4();
    if (std::any_of(scalars.begin(), scalars.end(), isControlOrFormat))
        return true;
    // A name that ssh could read as an option, or that splits into two words, is refused too.
    return isName && (value.startsWith(u'-') ||
                      std::any_of(scalars.begin(), scalars.end(),
                                  [](char32_t scalar) { return QChar::isSpace(scalar); }));
}

// Each step to a next boundary passes one grapheme, and -1 ends the loop. "abc" gives 3, and an
// "e" followed by a combining accent gives 1.
qsizetype userPerceivedLength(const QString& value) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, value);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// "é" may be one code point or an "e" plus an accent; both count as the same text. Upper and lower
// case still differ.
bool canonicallyEqual(const QString& a, const QString& b) {
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString quoted(const QString& text) {
    return openQuote + text + closeQuote;
}

Result planText(LiveDebugMutationKind kind, const std::optional<QString>& value,
                const DiagnosticsServerSummary& server) {
    const TextRule rule = textRule(kind, server);
    if (!value)
        return Invalid{rule.missing};
    // Trimmed before the checks, so blanks alone count as empty and outer blanks do not count
    // towards the length. The trimmed text is also what the plan carries.
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return Invalid{rule.label + QStringLiteral(" cannot be empty")};
    if (hasInvalidCharacters(trimmed, rule.isName))
        return Invalid{rule.label + QStringLiteral(" contains invalid characters")};
    if (userPerceivedLength(trimmed) > rule.maximum)
        return Invalid{QStringLiteral("%1 is too long (max %2)").arg(rule.label).arg(rule.maximum)};
    if (canonicallyEqual(trimmed, rule.current))
        return Invalid{rule.label + QStringLiteral(" is already ") + quoted(rule.current)};

    const QString& name = server.displayName;
    // The last two fields, description and summary, are filled in below because their wording
    // depends on the kind.
    Plan plan{kind, server.id, name, trimmed, std::nullopt, rule.current, trimmed, {}, {}};
    // Renaming "web" to "db" gives the summary: name web → db. For other fields the server is
    // named too, as in: address a.example → b.example on “web”.
    if (kind == LiveDebugMutationKind::setServerDisplayName) {
        plan.description = QStringLiteral("Rename the server ") + quoted(rule.current) +
                           QStringLiteral(" to ") + trimmed + u'?';
        plan.summary = QStringLiteral("name ") + rule.current + arrow + trimmed;
    } else {
        plan.description = QStringLiteral("Change the ") + rule.label + QStringLiteral(" for ") +
                           quoted(name) + QStringLiteral(" from ") + rule.current +
                           QStringLiteral(" to ") + trimmed + u'?';
        plan.summary = rule.label + u' ' + rule.current + arrow + trimmed + QStringLiteral(" on ") +
                       quoted(name);
    }
    return plan;
}

Result planPort(const std::optional<qint64>& port, const DiagnosticsServerSummary& server) {
    if (!port)
        return Invalid{QStringLiteral("missing port value")};
    // The range is checked on the 64-bit value as received, so 65536 is refused here and not cut
    // down to a smaller type first.
    if (*port < 1 || *port > 65535)
        return Invalid{QStringLiteral("port must be between 1 and 65535")};
    if (*port == server.port)
        return Invalid{QStringLiteral("port is already %1").arg(*port)};
    // Going from 22 to 2222 on "web" gives the summary: port 22 → 2222 on “web”.
    const QString before = QString::number(server.port);
    const QString after = QString::number(*port);
    const QString& name = server.displayName;
    return Plan{LiveDebugMutationKind::setServerPort,
                server.id,
                name,
                std::nullopt,
                *port,
                before,
                after,
                QStringLiteral("Change the port for ") + quoted(name) + QStringLiteral(" from ") +
                    before + QStringLiteral(" to ") + after + u'?',
                QStringLiteral("port ") + before + arrow + after + QStringLiteral(" on ") +
                    quoted(name)};
}

Result planDefault(const DiagnosticsServerSummary& target,
                   const QList<DiagnosticsServerSummary>& servers) {
    const QString& name = target.displayName;
    if (target.isDefault)
        return Invalid{quoted(name) + QStringLiteral(" is already the default")};
    // With no default among the servers, a dash stands in for the old name in both question and
    // summary.
    const auto current = std::find_if(servers.begin(), servers.end(),
                                      [](const auto& server) { return server.isDefault; });
    const QString before =
        current != servers.end() ? current->displayName : QStringLiteral("\u2014");
    return Plan{LiveDebugMutationKind::setDefaultServer,
                target.id,
                name,
                std::nullopt,
                std::nullopt,
                before,
                name,
                QStringLiteral("Make ") + quoted(name) +
                    QStringLiteral(" your default server (currently ") + before +
                    QStringLiteral(")?"),
                QStringLiteral("default server ") + before + arrow + quoted(name)};
}

bool isHyphenatedUuid(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return form.match(text).hasMatch();
}

} // namespace

Result plan(const LiveDebugMutationProposal& proposal,
            const QList<DiagnosticsServerSummary>& servers) {
    const auto kind = liveDebugMutationKindNames.parse(proposal.kind);
    if (!kind)
        return Invalid{QStringLiteral("unsupported change")};
    // Checked before QUuid reads the text, because QUuid also takes other spellings, such as one
    // in braces, and turns unreadable text into a null id instead of reporting it.
    if (!isHyphenatedUuid(proposal.serverId))
        return Invalid{QStringLiteral("malformed server id")};
    const QUuid id(proposal.serverId);
    const auto target = std::find_if(servers.begin(), servers.end(),
                                     [&](const auto& server) { return server.id == id; });
    if (target == servers.end())
        return Invalid{QStringLiteral("unknown server")};
    // The kind decides which value is used: a port change reads only intValue, a text change only
    // stringValue, and a default-server change neither.
    switch (*kind) {
    case LiveDebugMutationKind::setServerPort:
        return planPort(proposal.intValue, *target);
    case LiveDebugMutationKind::setDefaultServer:
        return planDefault(*target, servers);
    default:
        return planText(*kind, proposal.stringValue, *target);
    }
}

} // namespace pelicarte::LiveDebugMutationPlanner
