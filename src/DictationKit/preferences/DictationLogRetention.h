#pragma once

#include <QString>

#include <array>
#include <optional>

namespace dictation {

// How long the diagnostics log keeps its files.
enum class DictationLogRetention { off, short_, long_ };

inline constexpr std::array allLogRetentions{
    DictationLogRetention::off, DictationLogRetention::short_, DictationLogRetention::long_};

QString rawValue(DictationLogRetention retention);
QString displayName(DictationLogRetention retention);
int retentionHours(DictationLogRetention retention);
// Exactly the raw values, case-sensitive.
std::optional<DictationLogRetention> logRetentionFromRawValue(const QString& raw);

} // namespace dictation
