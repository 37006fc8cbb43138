/*
 * Checks which face of the bundled family a requested weight ends up with, and what happens when
 * the face files are absent. Results are read through QFontInfo, which reports the font Qt really
 * matched, not the one asked for.
 */
#include "PelicarteKit/ui/BriefFont.h"

#include <QFontInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

TEST(BriefFont, ChoosesTheLatoFaceByWeight) {
    struct Case {
        QFont::Weight weight;
        const char* style;
    };
    // Weights without a face of their own go to a neighbour: Medium and DemiBold up to Bold,
    // ExtraBold up to Black, Light and Thin to Regular.
    const Case cases[] = {
        {QFont::Black, "Black"},   {QFont::ExtraBold, "Black"}, {QFont::Bold, "Bold"},
        {QFont::DemiBold, "Bold"}, {QFont::Medium, "Bold"},     {QFont::Normal, "Regular"},
        {QFont::Light, "Regular"}, {QFont::Thin, "Regular"},
    };
    for (const Case& c : cases) {
        const QFont font = BriefFont::prose(15, c.weight);
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), QStringLiteral("Lato")) << c.weight;
        EXPECT_EQ(info.styleName(), QString::fromLatin1(c.style)) << c.weight;
        EXPECT_DOUBLE_EQ(info.pointSizeF(), 15.0);
    }
}

TEST(BriefFont, RegistersTheBuiltInFacesAndSkipsMissingFiles) {
    EXPECT_TRUE(BriefFont::registerFaces(BriefFont::resourceFolder));
    // An empty folder holds no face file, so registering from it has to report false.
    const QTemporaryDir empty;
    EXPECT_FALSE(BriefFont::registerFaces(empty.path()));
    // Without the files the prose font is still a font of the size.
    EXPECT_DOUBLE_EQ(QFontInfo(BriefFont::prose(21, QFont::Bold)).pointSizeF(), 21.0);
}

} // namespace
} // namespace pelicarte
