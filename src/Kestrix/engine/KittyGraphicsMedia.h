#pragma once

#include "Kestrix/engine/KittyGraphicsControl.h"
#include "Kestrix/engine/KittyGraphicsPayload.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrix {

// Turns a Kitty transmit command's medium (direct, file, temporary file, shared memory), its
// compression and its pixel format into one decoded payload, or into the error text the client
// gets back.
class KittyGraphicsMedia {
public:
    using ByteSlice = std::span<const std::uint8_t>;
    using Bytes = std::vector<std::uint8_t>;

    // Bounds decoded base64, decompressed data, files and shared-memory objects.
    static constexpr std::int64_t dataLimit = 419430400;
    // The error text for a payload that cannot be read.
    static inline const std::string badPayload = "EINVAL: bad payload";

    struct Result {
        std::optional<KittyGraphicsPayload> payload;
        std::optional<std::string> error;
    };

    // With local media off, files, temporary files and shared memory are refused unread.
    static Result load(const KittyGraphicsControl& control, ByteSlice base64Payload,
                       bool localMediaAllowed);
    // The payload as direct data, whatever the control's medium says.
    static std::optional<KittyGraphicsPayload> decodeDirect(const KittyGraphicsControl& control,
                                                            ByteSlice base64Payload);

    static std::optional<Bytes> decompress(ByteSlice data, std::optional<char> compression);
    static std::optional<Bytes> decompressZlib(ByteSlice data);
    static std::optional<KittyGraphicsPayload> decodeData(const KittyGraphicsControl& control,
                                                          Bytes rawData);

    static std::optional<Bytes> readFileData(const std::string& path, std::int64_t offset,
                                             std::int64_t size, bool deleteAfterRead);
    static std::optional<Bytes> readSharedMemory(const std::string& name,
                                                 std::optional<std::int64_t> expectedSize,
                                                 std::int64_t offset, std::int64_t size);
    static bool isTempPath(const std::string& path);
    static std::optional<std::int64_t> expectedDataSize(const KittyGraphicsControl& control);

private:
    static Result loadFile(const KittyGraphicsControl& control, ByteSlice base64Payload,
                           bool temporary);
    static Result loadSharedMemory(const KittyGraphicsControl& control, ByteSlice base64Payload);
    static Result decodeLoaded(const KittyGraphicsControl& control, std::optional<Bytes> data);
};

} // namespace kestrix
