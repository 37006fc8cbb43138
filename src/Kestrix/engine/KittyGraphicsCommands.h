#pragma once

#include "Kestrix/engine/KittyGraphicsControl.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kestrix {

class Terminal;
class KittyGraphicsState;

// The command layer of Kitty graphics: control parsing, chunk assembly, dispatch of query,
// transmit, put and delete, and the OK and error replies.
class KittyGraphicsCommands {
public:
    using ByteSlice = std::span<const std::uint8_t>;

    explicit KittyGraphicsCommands(Terminal& terminal);

    // The bytes of an APC string after its G.
    void handle(ByteSlice data);
    void process(const KittyGraphicsControl& control, ByteSlice base64Payload);

    static void sendOk(Terminal& terminal, const KittyGraphicsControl& control,
                       std::optional<std::uint32_t> imageId,
                       std::optional<std::uint32_t> imageNumber,
                       std::optional<std::uint32_t> placementId);
    static void sendError(Terminal& terminal, const KittyGraphicsControl& control,
                          std::string_view message);

private:
    void transmit(const KittyGraphicsControl& control, ByteSlice base64Payload, bool display);
    void put(const KittyGraphicsControl& control);

    Terminal& terminal_;
    KittyGraphicsState& state_;
};

} // namespace kestrix
