/*
 * Pins the ordering used for text and for ids. Strings are compared by Unicode scalar value after
 * canonical composition, and ids must sort as their upper-case texts do. Results are reduced to
 * their sign, so compare is free to return any positive or negative number.
 */
#include "PelicarteCore/model/TextOrder.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(TextOrder, ComparesScalarValuesAfterCanonicalComposition) {
    struct Case {
        const char* name;
        QString a, b;
        // Expected sign of compare(a, b); less must be true exactly when it is -1.
        int sign;
    };
    const QString composed = QString(QChar(0x00E9));
    const QString decomposed = QStringLiteral("e") + QChar(0x0301);
    // A character beyond the BMP, which QString stores as two surrogates.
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
        // Reduces a result to its sign: 5 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.name;
        EXPECT_EQ(TextOrder::less(c.a, c.b), c.sign < 0) << c.name;
    }
}

TEST(TextOrder, IdsCompareLikeTheirUpperCaseTexts) {
    // The values differ in different groups of the id. The pair with 1234 and 8234 differs in the
    // top bit of a byte (0x12 against 0x82), which a signed byte comparison would order the wrong
    // way round.
    const QStringList texts{
        "00000000-0000-0000-0000-000000000001", "0000000A-0000-0000-0000-000000000000",
        "F0000000-0000-0000-0000-000000000000", "12345678-9ABC-DEF0-1234-56789ABCDEF0",
        "12345678-9ABC-DEF0-1234-56789ABCDEF1", "12345678-9ABC-DEF0-8234-56789ABCDEF0",
        "12345678-9ABD-0000-0000-000000000000"};
    for (const QString& a : texts)
        for (const QString& b : texts) {
            const int byText = TextOrder::compare(a, b);
            const int byId = TextOrder::compare(QUuid::fromString(a), QUuid::fromString(b));
            EXPECT_EQ((byId > 0) - (byId < 0), (byText > 0) - (byText < 0))
                << qPrintable(a + u' ' + b);
        }
}
