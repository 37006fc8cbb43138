#include "DictationKit/polish/NoOpDictationPolishService.h"

namespace dictation {

QCoro::Task<DictationPolishResult> NoOpDictationPolishService::polish(QString text,
                                                                      std::optional<QString>) {
    co_return DictationPolishResult{text, text};
}

} // namespace dictation
