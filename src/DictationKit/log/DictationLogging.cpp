/*
 * Defines the logging category that the library's plain-text messages use.
 */
#include "DictationKit/log/DictationLogging.h"

namespace dictation {

Q_LOGGING_CATEGORY(dictationLog, "com.norvanta.dictation.dictation")

} // namespace dictation
