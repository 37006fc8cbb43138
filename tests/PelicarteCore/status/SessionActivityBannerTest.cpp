/*
 * Pins the wording and the equality of the banners built for a session's activity. A kind, a
 * session name, an optional headline, an optional server label and an optional target go into
 * forActivity, and the tests read the finished title and detail back. The last test ties the
 * notifier's events to the kinds, which is the step that comes before building a banner.
 */
#include "PelicarteCore/status/SessionActivityBanner.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using BannerKind = SessionActivityBanner::Kind;

namespace {

// These sentences are repeated as literals rather than taken from the code under test, so a change
// of wording there has to be made here too.
const QString bannerReadySentence = QStringLiteral("Finished — ready for your next instruction.");
const QString bannerStuckSentence =
    QStringLiteral("Hasn't shown any new output for a while while working.");
const QString bannerStoppedSentence =
    QStringLiteral("Its agent exited — click to reopen and pick the conversation back up.");
const QString bannerDecisionSentence =
    QStringLiteral("The agent paused to ask you something — click to review and respond.");

} // namespace

TEST(SessionActivityBanner, TitlesAndDetailsOfTheFourKinds) {
    // A headline replaces the whole detail of a ready banner, but is appended after "Last line: "
    // for the other kinds. An empty headline is not the same as none: with "" a ready banner has
    // an empty detail, and a stuck one ends in a bare "Last line: ".
    const struct {
        BannerKind kind;
        std::optional<QString> headline;
        QString title;
        QString detail;
    } cases[] = {
        {BannerKind::ready, std::nullopt, "api is ready for you", bannerReadySentence},
        {BannerKind::ready, "All 12 tests pass.", "api is ready for you", "All 12 tests pass."},
        {BannerKind::ready, "", "api is ready for you", ""},
        {BannerKind::stuck, std::nullopt, "api looks stuck", bannerStuckSentence},
        {BannerKind::stuck, "npm install", "api looks stuck",
         bannerStuckSentence + " Last line: npm install"},
        {BannerKind::stuck, "", "api looks stuck", bannerStuckSentence + " Last line: "},
        {BannerKind::stopped, std::nullopt, "api stopped", bannerStoppedSentence},
        {BannerKind::stopped, "$ ", "api stopped", bannerStoppedSentence + " Last line: $ "},
        {BannerKind::needsDecision, std::nullopt, "api needs your approval",
         bannerDecisionSentence},
        {BannerKind::needsDecision, "Allow rm?", "api needs your approval",
         bannerDecisionSentence + " Last line: Allow rm?"},
    };
    const SessionWindowKey target{QUuid::createUuid(), "api", "kc", "api"};
    for (const auto& c : cases) {
        const SessionActivityBanner banner =
            SessionActivityBanner::forActivity(c.kind, "api", c.headline, "Box", target);
        EXPECT_EQ(banner.kind, c.kind);
        EXPECT_EQ(banner.title, c.title);
        EXPECT_EQ(banner.detail, c.detail) << c.title.toStdString();
        EXPECT_EQ(banner.serverLabel, "Box");
        EXPECT_EQ(banner.target, target);
        // The id differs on every call, so only its presence can be checked.
        EXPECT_FALSE(banner.id.isNull());
    }
}

TEST(SessionActivityBanner, NamesAreUsedAsGivenAndEveryBannerIsItsOwn) {
    // A name of 49 characters and a headline with outer blanks must come through neither cut nor
    // trimmed.
    const QString long49 = QString("é").repeated(49);
    const SessionActivityBanner banner =
        SessionActivityBanner::forActivity(BannerKind::ready, long49, "  x  ", std::nullopt, {});
    EXPECT_EQ(banner.title, long49 + " is ready for you");
    EXPECT_EQ(banner.detail, "  x  ");

    const SessionActivityBanner again =
        SessionActivityBanner::forActivity(BannerKind::ready, long49, "  x  ", std::nullopt, {});
    EXPECT_NE(banner, again) << "a new id each time";
    const SessionActivityBanner copy = banner;
    EXPECT_EQ(copy, banner);

    // Each variant starts as a copy and so shares the id of its source. The changed field alone
    // can therefore make the two unequal; a banner built afresh would differ by its id and prove
    // nothing.
    SessionActivityBanner labelled = banner;
    labelled.serverLabel = "Box";
    EXPECT_NE(labelled, banner);
    SessionActivityBanner targeted = banner;
    targeted.target = SessionWindowKey{QUuid::createUuid(), "api", std::nullopt, std::nullopt};
    EXPECT_NE(targeted, banner);
    // Only the title inside the key changes here, so equality has to reach into the target and not
    // stop at its session.
    SessionWindowKey retitled = *targeted.target;
    retitled.title = "api";
    SessionActivityBanner otherTitle = targeted;
    otherTitle.target = retitled;
    EXPECT_NE(otherTitle, targeted);
}

TEST(SessionActivityBanner, EventsMapOneToOneOntoKinds) {
    using Event = SessionActivityNotifier::Event;
    EXPECT_EQ(SessionActivityBanner::kindOf(Event::becameReady), BannerKind::ready);
    EXPECT_EQ(SessionActivityBanner::kindOf(Event::becameStuck), BannerKind::stuck);
    EXPECT_EQ(SessionActivityBanner::kindOf(Event::agentExited), BannerKind::stopped);
    EXPECT_EQ(SessionActivityBanner::kindOf(Event::becameAwaitingDecision),
              BannerKind::needsDecision);
}
