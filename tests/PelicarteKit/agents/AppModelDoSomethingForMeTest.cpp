/*
 * Checks the parts of Do Something For Me that need no server: the text of the start command and
 * primer, the refusals that come before any connection, and the failure that a submission leaves
 * behind. The first group is static; the others run on an AppModel whose fixture has no server
 * configured, which is what makes a proper request fail.
 */
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/agents/DoSomethingForMe.h"

#include "support/model/AppModelFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_do_something_for_me_test {

TEST(AppModelDoSomethingForMe, TheStartCommandAndThePrimerAreExact) {
    EXPECT_EQ(DoSomethingForMe::doSomethingForMeStartCommand(),
              QStringLiteral("tmux -L 'kc' new-session -d -A -s 'Do Something For Me' 'bash -lc "
                             "\"kc next\"'"));
    const QString primer = DoSomethingForMe::doSomethingForMePrimer();
    // The primer ends with a paragraph break so that the request can be appended as a paragraph of
    // its own. The split therefore yields a fifth, empty piece, and a primer without that break
    // would give four.
    const QStringList paragraphs = primer.split(QStringLiteral("\n\n"));
    ASSERT_EQ(paragraphs.size(), 5); // four and the empty text after the closing break
    EXPECT_TRUE(paragraphs.at(0).startsWith(QStringLiteral("I'm going to give you a series")));
    EXPECT_TRUE(paragraphs.at(1).contains(QStringLiteral(
        "recognizable \u2014 sending `/rename <Product Name> - <brief description>`")));
    EXPECT_TRUE(paragraphs.at(2).contains(
        QStringLiteral("`Norvanta Keelworks > Brindle Freight > Route Audit:`")));
    EXPECT_EQ(
        paragraphs.at(3),
        QStringLiteral("This session itself is \"Do Something For Me\" \u2014 keep it free "
                       "of long-running heavy work so it stays responsive for the next ask."));
    EXPECT_EQ(paragraphs.at(4), QString());
}

TEST(AppModelDoSomethingForMe, RequestsThatCannotGoAnywhereFailBeforeConnecting) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    // No server exists here either, yet the blank text is what gets reported, so the text is
    // checked before the servers.
    EXPECT_EQ(runTask(model.doSomethingForMe().runDoSomethingForMe(QStringLiteral(" \n "))),
              DoSomethingForMeResult::failed(QStringLiteral(
                  "Type something first \u2014 empty requests don't go anywhere useful.")));
    EXPECT_EQ(runTask(model.doSomethingForMe().runDoSomethingForMe(QStringLiteral("book a table"))),
              DoSomethingForMeResult::failed(
                  QStringLiteral("No server is configured yet. Add a server first.")));
}

TEST(AppModelDoSomethingForMe, AFailedSubmissionKeepsTheDraftAndShowsTheSheetAgain) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    // The spy has to exist before the submission, which may signal failure straight away. The
    // count check in the next assertion covers that case, since wait() returns true only for a
    // signal that arrives after it is called.
    QSignalSpy shown(&AppEventBus::shared(), &AppEventBus::showDoSomethingForMe);
    model.doSomethingForMe().submitDoSomethingForMe(QStringLiteral("  book a table \n"));
    ASSERT_TRUE(shown.count() == 1 || shown.wait(2000));
    const DoSomethingForMeFailure expected{
        QStringLiteral("book a table"),
        QStringLiteral("No server is configured yet. Add a server first.")};
    EXPECT_EQ(model.doSomethingForMe().lastDoSomethingForMeFailure().get(), expected);

    // A blank submission does nothing at all, not even clearing the failure.
    model.doSomethingForMe().submitDoSomethingForMe(QStringLiteral("   "));
    EXPECT_EQ(model.doSomethingForMe().lastDoSomethingForMeFailure().get(), expected);
    model.doSomethingForMe().clearDoSomethingForMeFailure();
    EXPECT_EQ(model.doSomethingForMe().lastDoSomethingForMeFailure().get(), std::nullopt);
}

} // namespace app_model_do_something_for_me_test
