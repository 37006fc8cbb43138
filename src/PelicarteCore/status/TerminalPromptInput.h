#pragma once

#include <QByteArray>

namespace pelicarte::TerminalPromptInput {

// Whether the bytes the user just typed end the current input line (Enter or Ctrl-U) with
// nothing visible typed after it.
bool clearsInputLine(const QByteArray& bytes);

} // namespace pelicarte::TerminalPromptInput
