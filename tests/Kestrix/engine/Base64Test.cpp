/*
 * Checks that base64Encode and the strict base64Decode undo each other, and that decoding refuses
 * malformed text as a whole.
 */
#include "Kestrix/engine/Base64.h"

#include <gtest/gtest.h>

using namespace kestrix;

namespace {

std::span<const uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

} // namespace

TEST(Base64Test, RoundTripsWithPadding) {
    // The lengths 0, 1, 2, 3 and 5 cover each padding form.
    for (const std::string_view text : {"", "h", "hi", "hey", "hello"}) {
        const std::string encoded = base64Encode(bytes(text));
        const auto decoded = base64Decode(bytes(encoded));
        ASSERT_TRUE(decoded.has_value()) << text;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), text);
    }
    EXPECT_EQ(base64Encode(bytes("hi")), "aGk=");
    // These bytes need the slash, which tells the standard alphabet from the URL one.
    EXPECT_EQ(base64Encode(bytes("\xff\xfe")), "//4=");
}

TEST(Base64Test, StrictDecodingRejectsAnythingOffTheAlphabet) {
    for (const std::string_view text :
         {"aGk", "aG\nk=", "aGk=aGk=", "a===", "aG-k", "aGk==", " aGk=", "====", "aGk\r"}) {
        EXPECT_FALSE(base64Decode(bytes(text)).has_value()) << text;
    }
}
