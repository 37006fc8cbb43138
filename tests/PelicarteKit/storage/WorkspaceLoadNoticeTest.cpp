/*
 * Pins the wording of the two notices about saved workspaces that could not be read, and which of
 * them counts as a problem.
 */
#include "PelicarteKit/storage/WorkspaceLoadNotice.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace workspace_load_notice_test {

TEST(WorkspaceLoadNotice, TextsByteForByteAndOnlyAnUnreadableListIsAProblem) {
    // The compiler joins the neighbouring literals, so the space that ends a piece is part of the
    // expected text.
    EXPECT_EQ(WorkspaceLoadNotices::message(WorkspaceLoadNotice::restoredFromBackup),
              "We couldn't read your saved workspaces, so we restored them from a recent automatic "
              "backup. They should all be here \u2014 take a quick look, and recreate anything "
              "that's missing.");
    EXPECT_EQ(WorkspaceLoadNotices::message(WorkspaceLoadNotice::couldNotRead),
              "Pelicarte couldn't read your saved workspaces and had no backup to restore them "
              "from. We started with a fresh Default workspace so you can keep working.");

    // Here the workspaces came back from the backup; in the other case the list starts afresh.
    EXPECT_FALSE(WorkspaceLoadNotices::isProblem(WorkspaceLoadNotice::restoredFromBackup));
    EXPECT_TRUE(WorkspaceLoadNotices::isProblem(WorkspaceLoadNotice::couldNotRead));
}

} // namespace workspace_load_notice_test
