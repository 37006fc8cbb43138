#pragma once

#include "DictationKit/polish/DictationPolishService.h"

namespace dictation {

// Gives every text back as its own polished version.
class NoOpDictationPolishService : public DictationPolishService {
public:
    using DictationPolishService::polish;
    QCoro::Task<DictationPolishResult> polish(QString text,
                                              std::optional<QString> context) override;
};

} // namespace dictation
