#pragma once

#include "PelicarteCore/model/CannedPrompt.h"

#include <QList>

namespace pelicarte::CannedPromptSeed {

// The five prompts an empty library starts with: built once per process (fresh ids, the time of
// the first read) and the same list on every later read.
const QList<CannedPrompt>& starter();

} // namespace pelicarte::CannedPromptSeed
