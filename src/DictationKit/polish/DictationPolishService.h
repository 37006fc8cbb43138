#pragma once

#include "DictationKit/polish/DictationPolishResult.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace dictation {

// Turns a typed sentence into its polished version. A failure is thrown to the caller.
class DictationPolishService {
public:
    virtual ~DictationPolishService() = default;

    virtual QCoro::Task<DictationPolishResult> polish(QString text,
                                                      std::optional<QString> context) = 0;
    QCoro::Task<DictationPolishResult> polish(QString text) {
        return polish(std::move(text), std::nullopt);
    }
};

} // namespace dictation
