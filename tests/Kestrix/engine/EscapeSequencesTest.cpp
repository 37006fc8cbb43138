/*
 * Pins the byte sequences sent for keys and paste markers, and shows that the markers can be
 * changed at run time.
 */
#include "Kestrix/engine/EscapeSequences.h"

#include <gtest/gtest.h>

using namespace kestrix;

TEST(EscapeSequencesTest, FunctionKeysSkipTheUnusedCodes) {
    ASSERT_EQ(EscapeSequences::cmdF.size(), 12U);
    EXPECT_EQ(EscapeSequences::cmdF[0], "\x1bOP");
    EXPECT_EQ(EscapeSequences::cmdF[4], "\x1b[15~");
    // Index 4 is F5 with code 15 and index 5 is F6 with 17, as 16 is skipped.
    EXPECT_EQ(EscapeSequences::cmdF[5], "\x1b[17~");
    EXPECT_EQ(EscapeSequences::cmdF[10], "\x1b[23~");
    EXPECT_EQ(EscapeSequences::moveUpApp, "\x1bOA");
    EXPECT_EQ(EscapeSequences::moveEndNormal, "\x1b[F");
}

TEST(EscapeSequencesTest, PasteMarkersCanBeReplaced) {
    EXPECT_EQ(EscapeSequences::bracketedPasteStart, "\x1b[200~");
    EXPECT_EQ(EscapeSequences::bracketedPasteEnd, "\x1b[201~");
    // The marker is shared static state, so it is put back for later tests.
    const std::string saved = EscapeSequences::bracketedPasteStart;
    EscapeSequences::bracketedPasteStart = "<paste>";
    EXPECT_EQ(EscapeSequences::bracketedPasteStart, "<paste>");
    EscapeSequences::bracketedPasteStart = saved;
}
