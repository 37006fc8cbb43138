/*
 * Checks the confirmation text against a table of names and counts: a count sentence, then one
 * fixed deletion sentence.
 */
#include "PelicarteKit/screens/sidebar/WorkspaceDeletionConfirmation.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

TEST(WorkspaceDeletionConfirmationTest, CountSentenceThenDeletionSentence) {
    const QString tail = QStringLiteral(
        " removes only this local workspace grouping. Sessions already running on the server "
        "keep running.");
    // Zero and one have wordings of their own; other counts, even -2, print as digits with the
    // plural. The name goes in verbatim, so its %1 is not taken for a placeholder and its quotes
    // stay unescaped.
    const QList<std::tuple<QString, int, QString>> rows{
        {"Work", 0, "No sessions are filed here. Deleting \"Work\"" + tail},
        {"Work", 1, "One session is filed here. Deleting \"Work\"" + tail},
        {"Work", 5, "5 sessions are filed here. Deleting \"Work\"" + tail},
        {"Work", -2, "-2 sessions are filed here. Deleting \"Work\"" + tail},
        {"", 2, "2 sessions are filed here. Deleting \"\"" + tail},
        {"The \"big\" %1 one", 1,
         "One session is filed here. Deleting \"The \"big\" %1 one\"" + tail},
    };
    for (const auto& [name, count, message] : rows)
        EXPECT_EQ(workspaceDeletionConfirmationMessage(name, count), message) << name.toStdString();
}

} // namespace
} // namespace pelicarte
