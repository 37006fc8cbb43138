#pragma once

#include "Kestrix/engine/DcsHandler.h"

#include <cstddef>
#include <string>

namespace kestrix {

class Terminal;

// DCS $ q ... ST: answers with the current value of the setting the request names.
class DecrqssHandler : public DcsHandler {
public:
    // Longer requests name no setting; collecting stops there and the answer is "unknown".
    static constexpr size_t maxRequestLength = 64;

    explicit DecrqssHandler(Terminal& terminal) : terminal_(terminal) {}

    void hook(std::span<const uint8_t> collect, std::span<const int64_t> parameters,
              uint8_t flag) override;
    void put(std::span<const uint8_t> data) override;
    void unhook() override;

    // Status and payload of the answer to a request text; status 0 with no payload when unknown.
    static std::pair<int, std::string> answer(const Terminal& terminal, std::string_view request);

private:
    Terminal& terminal_;
    std::string data_;
    bool overflow_ = false;
};

} // namespace kestrix
