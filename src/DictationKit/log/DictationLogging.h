#pragma once

#include <QLoggingCategory>

namespace dictation {

// Plain-text messages of the dictation library.
Q_DECLARE_LOGGING_CATEGORY(dictationLog)

} // namespace dictation
