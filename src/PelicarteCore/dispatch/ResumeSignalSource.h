#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// Where a resume verdict came from.
enum class ResumeSignalSource { usageLimit, aiJudgment, indeterminate };

QString resumeSignalSourceText(ResumeSignalSource source);
// Nothing for any text but the three names.
std::optional<ResumeSignalSource> resumeSignalSourceFromText(const QString& text);

} // namespace pelicarte
