#include "PelicarteCore/model/TextCase.h"

#include <gtest/gtest.h>

using namespace pelicarte;

// Lowering gives what QString::toLower gives, ASCII or not, and shares text already lower.
TEST(TextCase, LowersAsQtDoes) {
    for (const QString& text : {QString(), QString("build01"), QString("Build Box"),
                                QString("6F1C2A4E-9B7D-@[`{"), QStringLiteral("\u00C9cole"),
                                QStringLiteral("ISTANBUL \u0130"), QStringLiteral("\u212A and K")})
        EXPECT_EQ(TextCase::lower(text), text.toLower()) << text.toStdString();
    const QString lower = QString::fromLatin1("already lower");
    EXPECT_TRUE(TextCase::lower(lower).isSharedWith(lower));
}
