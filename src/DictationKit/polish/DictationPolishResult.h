#pragma once

#include <QString>

namespace dictation {

struct DictationPolishResult {
    QString original; // as it was sent
    QString polished;

    bool operator==(const DictationPolishResult&) const = default;
};

} // namespace dictation
