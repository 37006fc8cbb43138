#pragma once

#include "PelicarteCore/services/SSHConfigHost.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Reads Host blocks and a handful of keywords; what it does not understand it skips.
namespace pelicarte::SSHConfigParser {

// The block being read; only a block with an alias becomes a host.
struct HostBuilder {
    std::optional<QString> alias;
    std::optional<QString> hostname;
    std::optional<qint64> port;
    std::optional<QString> user;
    std::optional<QString> identityFile;
    bool usesProxy = false;
};

QList<SSHConfigHost> parse(const QString& text);

// The lower-cased keyword and the value of one line without its inline comment; nothing for a
// blank line, a comment or a line that cannot be split. "Keyword = value" reads as
// "Keyword=value".
std::optional<std::pair<QString, QString>> keywordAndValue(const QString& line);

// The text cut at line feeds, a carriage return before a line feed ending the line too.
QStringList lines(const QString& text);

} // namespace pelicarte::SSHConfigParser
