#pragma once

#include "PelicarteCore/model/TokenAccount.h"

#include <QList>
#include <QString>

namespace pelicarte {

// Reads the account-token tool's JSON reply into the Claude Code accounts it lists, in its order.
namespace KctokenListParser {

// Never fails: a reply that is not exactly the expected JSON object gives an empty list.
QList<TokenAccount> parse(const QString& output);

} // namespace KctokenListParser

} // namespace pelicarte
