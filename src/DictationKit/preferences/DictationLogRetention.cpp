#include "DictationKit/preferences/DictationLogRetention.h"

namespace dictation {

QString rawValue(DictationLogRetention retention) {
    switch (retention) {
    case DictationLogRetention::off:
        return QStringLiteral("off");
    case DictationLogRetention::short_:
        return QStringLiteral("short");
    case DictationLogRetention::long_:
        return QStringLiteral("long");
    }
    return {};
}

QString displayName(DictationLogRetention retention) {
    switch (retention) {
    case DictationLogRetention::off:
        return QStringLiteral("Off");
    case DictationLogRetention::short_:
        return QStringLiteral("Last 24 hours");
    case DictationLogRetention::long_:
        return QStringLiteral("Last 3 days");
    }
    return {};
}

int retentionHours(DictationLogRetention retention) {
    switch (retention) {
    case DictationLogRetention::off:
        return 0;
    case DictationLogRetention::short_:
        return 24;
    case DictationLogRetention::long_:
        return 72;
    }
    return 0;
}

std::optional<DictationLogRetention> logRetentionFromRawValue(const QString& raw) {
    for (DictationLogRetention retention : allLogRetentions)
        if (rawValue(retention) == raw)
            return retention;
    return std::nullopt;
}

} // namespace dictation
