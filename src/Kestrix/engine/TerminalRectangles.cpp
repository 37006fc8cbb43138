#include "Kestrix/engine/Terminal.h"

#include <cstdio>

namespace kestrix {

// MARK: - Rectangle requests

std::optional<std::array<int, 4>> Terminal::getRectangleFromRequest(Params pars,
                                                                    size_t start) const {
    const Buffer& b = *buffer_;
    int64_t top = std::max<int64_t>(param(pars, start, 1), 1);
    int64_t left = std::max<int64_t>(param(pars, start + 1, 1), 1);
    const int64_t bottomParam = param(pars, start + 2, -1);
    const int64_t rightParam = param(pars, start + 3, -1);
    int64_t bottom = std::min<int64_t>(rows_, bottomParam >= 0 ? bottomParam : rows_);
    int64_t right = std::min<int64_t>(cols_, rightParam >= 0 ? rightParam : cols_);
    if (originMode) {
        top += b.scrollTop();
        bottom += b.scrollTop();
        left += b.marginLeft();
        right += b.marginLeft();
    }
    if (bottom < top || right < left) {
        return std::nullopt;
    }
    return std::array<int, 4>{clampInt(top - 1, 0, rows_ - 1), clampInt(left - 1, 0, cols_ - 1),
                              clampInt(bottom - 1, 0, rows_ - 1),
                              clampInt(right - 1, 0, cols_ - 1)};
}

void Terminal::cmdDECRQCRA(Params pars) {
    const std::string id = pars.empty() ? "1" : std::to_string(pars[0]);
    uint32_t sum = 0;
    const bool answer =
        delegate() != nullptr && delegate()->isProcessTrusted(*this) && pars.size() >= 3;
    if (answer) {
        if (const auto rect = getRectangleFromRequest(pars, 2)) {
            const auto [top, left, bottom, right] = *rect;
            for (int row = top; row <= bottom; ++row) {
                BufferLine& line = lineAt(buffer_->yBase() + row);
                for (int col = left; col <= right; ++col) {
                    const int32_t value = line[std::min(col, line.dataSize() - 1)].code;
                    if (value == 0) {
                        sum += 0x20;
                        continue;
                    }
                    char32_t single = 0;
                    for (const char32_t s : clusterOf(value, single)) {
                        sum += static_cast<uint32_t>(s);
                    }
                }
            }
        }
    }
    char text[16];
    std::snprintf(text, sizeof text, "%04x", answer ? sum : 0U);
    sendResponse(std::string(dcsIntroducer()) + id + "!~" + text + std::string(stringTerminator()));
}

} // namespace kestrix
