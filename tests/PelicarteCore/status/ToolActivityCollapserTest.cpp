/*
 * Checks how terminal output of an assistant is reduced to its prose. Two predicates tell tool
 * call headers and result lines apart from other lines, and collapse drops those lines together
 * with the indented lines that follow a result.
 */
#include "PelicarteCore/status/ToolActivityCollapser.h"

#include <gtest/gtest.h>

using namespace pelicarte::ToolActivityCollapser;

TEST(ToolActivityCollapser, LineKinds) {
    for (const char* header : {"⏺ Bash(ctest)", "  ●  Read(src/a.cpp)", "● Web_Fetch2(url)"})
        EXPECT_TRUE(isToolCallHeader(QString::fromUtf8(header))) << header;
    // A header needs the bullet, then a name that starts with a letter and runs straight into "(".
    // Prose with a bracket later in the sentence therefore stays prose.
    for (const char* other :
         {"⏺ I fixed it (mostly)", "⏺ Bash", "Bash(ls)", "⏺ 2fa(x)", "⏺ "})
        EXPECT_FALSE(isToolCallHeader(QString::fromUtf8(other))) << other;
    EXPECT_TRUE(isResultLine(QStringLiteral("   ⎿  ok")));
    EXPECT_TRUE(isResultLine(QStringLiteral("╰ done")));
    EXPECT_FALSE(isResultLine(QStringLiteral("  - item")));
}

TEST(ToolActivityCollapser, KeepsOnlyProse) {
    struct Case {
        QString raw;
        QString prose;
    };
    // Runs of blank lines shrink to one, the "+4 lines" hint goes even after prose, and colour
    // escapes around the bullet do not hide a header.
    const Case cases[] = {
        {QStringLiteral("⏺ Bash(ctest --output-on-failure)\n  ⎿  Test project build\n     1/3 "
                        "passed\n\nThe tests pass now."),
         QStringLiteral("The tests pass now.")},
        {QStringLiteral("⏺ I looked at the parser.\n\n\n\nIt is fine."),
         QStringLiteral("⏺ I looked at the parser.\n\nIt is fine.")},
        {QStringLiteral("Before.\n  ⎿  stray result\n     more\n  ⎿  another\nAfter."),
         QStringLiteral("Before.\nAfter.")},
        {QStringLiteral(
             "⏺ Read(a.cpp)\n  ⎿  Read 40 lines\n⏺ Read(b.cpp)\n  ⎿  Read 9 lines\n"
             "Both files agree.\n     … +4 lines (ctrl+o to expand)"),
         QStringLiteral("Both files agree.")},
        {QStringLiteral("\x1b[1m⏺\x1b[0m Bash(ls)\n  ⎿  a b\nDone."), QStringLiteral("Done.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(collapse(c.raw), c.prose) << c.raw.toStdString();
}
