#include "PelicarteCore/dispatch/ResumeSignalSource.h"

namespace pelicarte {

QString resumeSignalSourceText(ResumeSignalSource source) {
    switch (source) {
    case ResumeSignalSource::usageLimit:
        return QStringLiteral("usageLimit");
    case ResumeSignalSource::aiJudgment:
        return QStringLiteral("aiJudgment");
    case ResumeSignalSource::indeterminate:
        return QStringLiteral("indeterminate");
    }
    return {};
}

std::optional<ResumeSignalSource> resumeSignalSourceFromText(const QString& text) {
    for (const ResumeSignalSource source :
         {ResumeSignalSource::usageLimit, ResumeSignalSource::aiJudgment,
          ResumeSignalSource::indeterminate}) {
        if (resumeSignalSourceText(source) == text)
            return source;
    }
    return std::nullopt;
}

} // namespace pelicarte
