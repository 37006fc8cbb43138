/*
 * Checks how a pane listing becomes one working directory per session, skipping lines that are not
 * usable.
 */
#include "PelicarteCore/policy/PaneWorkingDirs.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// One listing line: the fields joined by the unit separator.
QString line(const QStringList& fields) {
    return fields.join(QChar(0x1f)) + "\n";
}

} // namespace

TEST(PaneWorkingDirs, ParsesFirstPanePerSession) {
    // "/home/a" wins because it comes first for its session. The "default" socket becomes no
    // value, and spaces in a path are kept. An empty socket or session, a missing field and pipe
    // separators each drop the line, yet a pipe inside a name is fine.
    const QString output = line({"default", "main", "/home/a"}) +
                           line({"default", "main", "/home/b"}) + line({"", "main", "/ignored"}) +
                           line({"work", "main", " /srv/x "}) + "\n" +
                           line({"work", "a|b", "/a|b"}) + line({"work", "two-parts"}) +
                           line({"work", "", "/no-session"}) + "work|old|/pipes\n";
    using E = PaneWorkingDirs::Entry;
    EXPECT_EQ(PaneWorkingDirs::parse(output), (QList<E>{{std::nullopt, "main", "/home/a"},
                                                        {QString("work"), "main", " /srv/x "},
                                                        {QString("work"), "a|b", "/a|b"}}));
    EXPECT_TRUE(PaneWorkingDirs::parse("").isEmpty());
}
