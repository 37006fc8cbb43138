/*
 * Checks how deputy sessions are told apart by socket and name, how the JSON directory is read
 * into cards, and how one card is picked for a host. A slug and a host name together form the card
 * id that is looked for: "owl" and "box" ask for "owl-box".
 */
#include "PelicarteCore/tmux/DeputyDirectoryParser.h"
#include "PelicarteCore/tmux/DeputySessionFilter.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(DeputySessionFilter, RecognisesDeputySessions) {
    // Both the socket and the name count. After "agent-" come non-empty words joined by single
    // dashes; letters beyond ASCII pass, an underscore does not.
    const struct {
        std::optional<QString> socket;
        QString name;
        bool deputy;
    } cases[] = {
        {"kcstartup", "agent-night-owl", true},   {"kcstartup", "agent-ночь-42", true},
        {std::nullopt, "agent-night-owl", false}, {"work", "agent-night-owl", false},
        {"kcstartup", "agent-", false},           {"kcstartup", "agent--owl", false},
        {"kcstartup", "agent-owl-", false},       {"kcstartup", "agent-night_owl", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(DeputySessionFilter::isDeputySession(c.socket, c.name), c.deputy);
    }
    EXPECT_EQ(DeputySessionFilter::slug("agent-x"), "x");
    EXPECT_EQ(DeputySessionFilter::slug("agent-"), std::nullopt);
    EXPECT_EQ(DeputySessionFilter::slug("main"), std::nullopt);
    // The empty piece between the two dashes is dropped before the words are capitalised and
    // joined.
    EXPECT_EQ(DeputySessionFilter::fallbackDisplayName("night--owl"), "Night Owl");
}

TEST(DeputyDirectoryParser, ParsesValidDirectoriesOnly) {
    // The empty optional means that the text is no usable directory, whereas "[]" below is a valid
    // one without cards. One id of the wrong type, the number 5, refuses the whole text.
    for (const QString text : {"", " \n ", "nope", "{}", R"([{"cards":[{"id":5}]}])"}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(DeputyDirectoryParser::parseIfValid(text), std::nullopt);
    }
    EXPECT_EQ(DeputyDirectoryParser::parseIfValid("[]"), QList<DeputyDirectoryCard>());

    // A card without a name takes the name of the object around it, but a name given as "" stays
    // empty. A card without an id is dropped.
    const auto cards = DeputyDirectoryParser::parse(R"([
        {"name": "Owl", "cards": [{"id": "owl-h", "liveness": "live"}, {"name": "", "id": "x"},
                                  {"name": "No id"}]},
        {"name": "Empty"}
    ])");
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0], (DeputyDirectoryCard{"Owl", "owl-h", "", "live"}));
    EXPECT_EQ(cards[1].name, "");
    EXPECT_EQ(DeputyDirectoryCard::fromJson(cards[0].toJson()), cards[0]);
}

TEST(DeputyDirectoryParser, PicksTheCardOfAHostPreferringLive) {
    const QList<DeputyDirectoryCard> cards{{"A", "owl-other", "", "live"},
                                           {"B", "OWL-BOX", "", "idle"},
                                           {"C", "owl-box.lan.example", "", "live"}};
    // Case is ignored. The full host name fits B by its first label and C in full, and C wins
    // because it is live. The short name "box" fits B alone, so there an idle card is returned.
    EXPECT_EQ(DeputyDirectoryParser::card("owl", {"Box.Lan.Example"}, cards)->name, "C");
    EXPECT_EQ(DeputyDirectoryParser::card("owl", {"box"}, cards)->name, "B");
    EXPECT_EQ(DeputyDirectoryParser::card("owl", {"  ", "nowhere"}, cards), std::nullopt);
}
