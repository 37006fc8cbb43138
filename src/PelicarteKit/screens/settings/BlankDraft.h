#pragma once

#include <QString>

namespace pelicarte {

// Whether a settings tab's button stays disabled for the typed name: only spaces and tabs count
// as blank here, while the model also trims line breaks when it refuses one.
bool isBlankDraft(const QString& text);

} // namespace pelicarte
