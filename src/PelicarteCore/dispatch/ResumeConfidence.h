#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// How sure a resume verdict is.
enum class ResumeConfidence { high, medium, low };

QString resumeConfidenceText(ResumeConfidence confidence);
// Nothing for any text but the three names.
std::optional<ResumeConfidence> resumeConfidenceFromText(const QString& text);

} // namespace pelicarte
