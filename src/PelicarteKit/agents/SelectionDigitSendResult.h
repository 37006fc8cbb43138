#pragma once

namespace pelicarte {

// What became of a menu digit: sent means the numbered menu changed after the keystroke.
enum class SelectionDigitSendResult { sent, failed, cancelled };

} // namespace pelicarte
