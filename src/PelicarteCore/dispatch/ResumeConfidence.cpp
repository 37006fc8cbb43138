#include "PelicarteCore/dispatch/ResumeConfidence.h"

namespace pelicarte {

QString resumeConfidenceText(ResumeConfidence confidence) {
    switch (confidence) {
    case ResumeConfidence::high:
        return QStringLiteral("high");
    case ResumeConfidence::medium:
        return QStringLiteral("medium");
    case ResumeConfidence::low:
        return QStringLiteral("low");
    }
    return {};
}

std::optional<ResumeConfidence> resumeConfidenceFromText(const QString& text) {
    for (const ResumeConfidence confidence :
         {ResumeConfidence::high, ResumeConfidence::medium, ResumeConfidence::low}) {
        if (resumeConfidenceText(confidence) == text)
            return confidence;
    }
    return std::nullopt;
}

} // namespace pelicarte
