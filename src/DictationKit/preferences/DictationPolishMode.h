/*
 * Declares the polish modes, their list and their text conversions.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace dictation {

enum class DictationPolishMode { off, cloud, onDevice };

// polishModeFromRawValue searches only this list, so an enumerator missing here could be stored
// but never read back.
inline constexpr std::array allPolishModes{DictationPolishMode::off, DictationPolishMode::cloud,
                                           DictationPolishMode::onDevice};

QString rawValue(DictationPolishMode mode);
QString displayName(DictationPolishMode mode);
// Exactly the raw values, case-sensitive.
std::optional<DictationPolishMode> polishModeFromRawValue(const QString& raw);

} // namespace dictation
