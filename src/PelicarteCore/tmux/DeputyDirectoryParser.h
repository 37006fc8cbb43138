#pragma once

#include "PelicarteCore/tmux/DeputyDirectoryCard.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelicarte {

// Reads `agent directory --json` and picks the card of a deputy on a server.
namespace DeputyDirectoryParser {

// None when the text is blank, not JSON, or not an array of entries with members of the right
// types; cards without an id are dropped.
std::optional<QList<DeputyDirectoryCard>> parseIfValid(const QString& text);
QList<DeputyDirectoryCard> parse(const QString& text);
// The card whose id is "<slug>-<host>" for a host name (full or short, lower-cased), preferring
// a live one.
std::optional<DeputyDirectoryCard> card(const QString& slug, const QStringList& hostnames,
                                        const QList<DeputyDirectoryCard>& cards);

} // namespace DeputyDirectoryParser

} // namespace pelicarte
