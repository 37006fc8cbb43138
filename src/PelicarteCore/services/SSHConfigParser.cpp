/*
 * Turns SSH configuration text into a list of hosts and defines the hash for SSHConfigHost. parse
 * takes the text line by line, and keywordAndValue splits each line. A "host" line closes the open
 * block through finish and opens the next with startBlock; other keywords go to apply, which fills
 * the open block. lines and keywordAndValue are public because SSHConfigReader uses the same
 * splitting to find Include lines.
 */
#include "PelicarteCore/services/SSHConfigParser.h"

#include <QRegularExpression>

namespace pelicarte {

// Each optional is hashed with its has_value(), so that a missing port and port 0, both 0 after
// value_or, feed different input to the hash.
size_t qHash(const SSHConfigHost& host, size_t seed) {
    return qHashMulti(seed, host.alias, host.hostname.value_or(QString()),
                      host.hostname.has_value(), host.port.value_or(0), host.port.has_value(),
                      host.user.value_or(QString()), host.user.has_value(),
                      host.identityFile.value_or(QString()), host.identityFile.has_value(),
                      host.usesProxy);
}

namespace SSHConfigParser {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QString trimmedBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

qsizetype firstSpace(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].isSpace())
            return i;
    return -1;
}

// A "#" starts a comment only after white space: "22 # office" becomes "22", while "a#b" stays
// whole. Testing hash > 0 first keeps the index before it valid.
QString withoutInlineComment(const QString& value) {
    const qsizetype hash = value.indexOf(u'#');
    if (hash > 0 && value[hash - 1].isSpace())
        return trimmedBlanks(value.left(hash));
    return value;
}

std::optional<qint64> portValue(const QString& value) {
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint64 port = value.toLongLong(&ok);
    // The pattern admits only an optional sign and digits, and ok turns down a number too large
    // for 64 bits. Either failure leaves the port unset.
    return form.match(value).hasMatch() && ok ? std::optional(port) : std::nullopt;
}

std::optional<QString> nonEmpty(const QString& value) {
    return value.isEmpty() ? std::nullopt : std::optional(value);
}

// The alias is the first piece without a wildcard: "*.lan web1 web2" gives web1. A block of
// wildcards only, such as "Host *", gets no alias but is still opened, so its settings do not land
// in the host before it.
HostBuilder startBlock(const QString& patterns) {
    HostBuilder block;
    for (const QString& piece :
         patterns.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (!piece.contains(u'*') && !piece.contains(u'?')) {
            block.alias = piece;
            break;
        }
    return block;
}

// Expects the keyword in lower case, as keywordAndValue returns it; one that is not listed changes
// nothing.
void apply(HostBuilder& block, const QString& keyword, const QString& value) {
    if (keyword == QLatin1String("hostname"))
        block.hostname = nonEmpty(value);
    else if (keyword == QLatin1String("port"))
        block.port = portValue(value);
    else if (keyword == QLatin1String("user"))
        block.user = nonEmpty(value);
    else if (keyword == QLatin1String("identityfile"))
        block.identityFile = nonEmpty(value);
    else if (keyword == QLatin1String("proxyjump") || keyword == QLatin1String("proxycommand"))
        block.usesProxy = true;
}

// There is no block until the first Host line, and a block without an alias is dropped here.
void finish(const std::optional<HostBuilder>& block, QList<SSHConfigHost>& hosts) {
    if (block && block->alias)
        hosts.append({*block->alias, block->hostname, block->port, block->user, block->identityFile,
                      block->usesProxy});
}

} // namespace

QStringList lines(const QString& text) {
    QStringList result = text.split(u'\n');
    for (QString& line : result)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return result;
}

std::optional<std::pair<QString, QString>> keywordAndValue(const QString& rawLine) {
    const QString line = trimmedBlanks(rawLine);
    if (line.isEmpty() || line.startsWith(u'#'))
        return std::nullopt;
    const qsizetype equals = line.indexOf(u'=');
    const qsizetype space = firstSpace(line);
    QString keyword;
    QString value;
    // The separator that comes first decides. "Port=22" is cut at "=". "Port = 22" is cut at the
    // space, leaving "= 22", from which the "=" is then removed. In "ProxyCommand ssh -o A=b" the
    // space comes first, so the later "=" stays in the value.
    if (equals >= 0 && (space < 0 || space > equals)) {
        keyword = line.left(equals);
        value = line.mid(equals + 1);
    } else if (space >= 0) {
        keyword = line.left(space);
        value = trimmedBlanks(line.mid(space + 1));
        if (value.startsWith(u'='))
            value = value.mid(1);
    } else {
        // A keyword alone, with neither space nor "=", has no value to return.
        return std::nullopt;
    }
    return std::pair(keyword.toLower(), withoutInlineComment(trimmedBlanks(value)));
}

QList<SSHConfigHost> parse(const QString& text) {
    QList<SSHConfigHost> hosts;
    std::optional<HostBuilder> block;
    for (const QString& line : lines(text)) {
        const auto split = keywordAndValue(line);
        if (!split)
            continue;
        const auto& [keyword, value] = *split;
        if (keyword == QLatin1String("host")) {
            finish(block, hosts);
            block = startBlock(value);
        } else if (block) {
            // Settings ahead of the first Host line have no block to go to and are skipped.
            apply(*block, keyword, value);
        }
    }
    // No Host line follows the last block, so it is closed here.
    finish(block, hosts);
    return hosts;
}

} // namespace SSHConfigParser
} // namespace pelicarte
