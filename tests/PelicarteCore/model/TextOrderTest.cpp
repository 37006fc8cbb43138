#include "PelicarteCore/model/TextOrder.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(TextOrder, ComparesScalarValuesAfterCanonicalComposition) {
    struct Case {
        const char* name;
        QString a, b;
        int sign;
    };
    const QString composed = QString(QChar(0x00E9));
    const QString decomposed = QStringLiteral("e") + QChar(0x0301);
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    for (const Case& c : {
             Case{"upper case before lower case", QStringLiteral("A2"), QStringLiteral("b1"), -1},
             Case{"case counts", QStringLiteral("a"), QStringLiteral("A"), 1},
             Case{"prefix first", QStringLiteral("ab"), QStringLiteral("abc"), -1},
             Case{"equal", QStringLiteral("same"), QStringLiteral("same"), 0},
             Case{"composed equals decomposed", composed, decomposed, 0},
             Case{"decomposed sorts as its composition", decomposed, QStringLiteral("f"), 1},
             // UTF-16 would put the surrogate pair before U+FFFD.
             Case{"supplementary after the last BMP letters", clef, QString(QChar(0xFFFD)), 1},
         }) {
        const int result = TextOrder::compare(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.name;
        EXPECT_EQ(TextOrder::less(c.a, c.b), c.sign < 0) << c.name;
    }
}
