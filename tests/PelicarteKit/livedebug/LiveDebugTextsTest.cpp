#include "PelicarteKit/livedebug/views/LiveDebugTexts.h"
#include "PelicarteKit/livedebug/views/LiveDebugBanner.h"
#include "PelicarteKit/livedebug/views/LiveDebugSettingsSection.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace live_debug_texts_test {

TEST(LiveDebugTexts, PairingCodesOfSixCharactersSplitInTheMiddle) {
    const struct {
        QString code;
        QString shown;
    } cases[] = {
        {"012345", "012-345"},
        {"ABCdef", "ABC-def"},
        {"12345", "12345"},
        {"1234567", "1234567"},
        {"", ""},
        // Six characters as the user sees them, one of them two code units long.
        {QStringLiteral("12\U0001F600456"), QStringLiteral("12\U0001F600-456")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LiveDebugTexts::formattedPairingCode(c.code), c.shown) << c.code.toStdString();
}

TEST(LiveDebugTexts, TimeLeftIsMinutesAndPaddedSecondsNeverNegative) {
    const struct {
        qint64 seconds;
        const char* card;
        const char* banner;
    } cases[] = {
        {1800, "Stops automatically in 30:00", "30:00 left"},
        {65, "Stops automatically in 1:05", "1:05 left"},
        {59, "Stops automatically in 0:59", "0:59 left"},
        {0, "Stops automatically in 0:00", "0:00 left"},
        {-3, "Stops automatically in 0:00", "0:00 left"},
        {3725, "Stops automatically in 62:05", "62:05 left"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LiveDebugSettingsSection::timeRemainingText(c.seconds), c.card);
        EXPECT_EQ(LiveDebugBanner::timeRemainingText(c.seconds), c.banner);
    }
    EXPECT_EQ(LiveDebugBanner::pairingCodeText(""), "Pairing code: ");
}

TEST(LiveDebugTexts, TextFromSupportShowsItsControlAndReorderingCharacters) {
    EXPECT_EQ(LiveDebugTexts::visibleControlCharacters("port 22 → 2222 on \"a<b>\""),
              "port 22 → 2222 on \"a<b>\"");
    EXPECT_EQ(LiveDebugTexts::visibleControlCharacters(QStringLiteral("evil\u202Etxt.exe")),
              "evil<U+202E>txt.exe");
    EXPECT_EQ(LiveDebugTexts::visibleControlCharacters(QStringLiteral("a\nb\u2067c\u0007")),
              "a<U+000A>b<U+2067>c<U+0007>");
}

} // namespace live_debug_texts_test
