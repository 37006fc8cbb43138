/*
 * Checks that a label which shortens its text still reports size hints for the full text in its
 * current font, also after hints were already asked for.
 */
#include "PelicarteKit/screens/sessions/ElidingLabel.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The hints follow the whole text and the font, however often they were asked before.
TEST(ElidingLabel, HintsFollowTheWholeTextAndTheFont) {
    ElidingLabel label(Qt::ElideRight);
    // Reads the label's font at each call, so it follows the later change of font. The hint is the
    // text's width plus 2, and the minimum is the width of four capital Ms whatever the text.
    const auto expected = [&](const QString& text) {
        const QFontMetrics metrics(label.font());
        return QSize(metrics.horizontalAdvance(text) + 2, metrics.horizontalAdvance("MMMM"));
    };
    // Packs two widths into one QSize, the hint as width and the minimum as height, so one
    // comparison covers both.
    const auto hinted = [&] {
        return QSize(label.sizeHint().width(), label.minimumSizeHint().width());
    };
    label.setFullText(QStringLiteral("short"));
    EXPECT_EQ(hinted(), expected("short"));
    const QString longer = QStringLiteral("⏺ Read 3 files, then wrote the summary");
    label.setFullText(longer);
    EXPECT_EQ(hinted(), expected(longer));
    const int before = label.sizeHint().width();
    QFont larger = label.font();
    // Doubles the font after both widths were already asked for, so a width remembered from the
    // smaller font would fail.
    larger.setPointSizeF(larger.pointSizeF() * 2);
    label.setFont(larger);
    EXPECT_EQ(hinted(), expected(longer));
    EXPECT_GT(label.sizeHint().width(), before);
}

} // namespace
} // namespace pelicarte
