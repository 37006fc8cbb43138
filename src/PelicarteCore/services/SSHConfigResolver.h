#pragma once

#include "PelicarteCore/services/SSHConfigHost.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// The settings ssh itself would use for a picked host ("ssh -G"): Host * blocks, Match blocks and
// first-value-wins included. The parsed values stand where ssh cannot tell.
namespace pelicarte::SSHConfigResolver {

// A plain host alias: not empty, no leading "-", no white space, control or pattern characters.
bool isUsableAlias(const QString& alias);

// What "/usr/bin/ssh -G [-F configFile] -- alias" prints, run for at most timeLimit; nothing for
// an unusable alias, or when ssh fails or runs out of time.
std::optional<QByteArray> effectiveConfig(const QString& alias,
                                          const std::optional<QString>& configFile,
                                          std::chrono::milliseconds timeLimit);

// The host with ssh -G's values laid over it, or as given when ssh cannot tell.
SSHConfigHost resolve(const SSHConfigHost& host, const std::optional<QString>& configFile = {},
                      std::chrono::milliseconds timeLimit = std::chrono::seconds(5));

// The host with the values of ssh -G's output laid over it.
SSHConfigHost applyEffectiveConfig(const SSHConfigHost& host, const QByteArray& output);

} // namespace pelicarte::SSHConfigResolver
