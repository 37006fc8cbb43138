#pragma once

#include <QString>

namespace pelicarte {

// Case changes for the keys and names compared on every refresh.
namespace TextCase {

// The text lowered exactly as QString::toLower lowers it; plain ASCII, nearly every id, title
// and host name, skips the Unicode tables and, when already lower, is shared rather than copied.
QString lower(const QString& text);

} // namespace TextCase
} // namespace pelicarte
