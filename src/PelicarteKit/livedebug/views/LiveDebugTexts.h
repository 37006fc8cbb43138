#pragma once

#include <QString>

namespace pelicarte::LiveDebugTexts {

// A code of exactly six user-visible characters as "NNN-NNN"; any other code unchanged.
QString formattedPairingCode(const QString& code);
// Seconds, clamped at 0, as minutes and two-digit seconds ("62:05"); minutes are never folded
// into hours.
QString minutesAndSeconds(qint64 seconds);
// Text that came from outside, fit for a plain-text label: control characters and the marks that
// reorder text (bidirectional embeddings, overrides and isolates) shown as "<U+XXXX>" instead of
// acting on what follows them.
QString visibleControlCharacters(const QString& text);

} // namespace pelicarte::LiveDebugTexts
