/*
 * Drives waiting cards in windows on screen and checks what they show, what they ask of the model
 * and what they post. The fixture puts a card in a window and reports it as on screen; tests then
 * publish samples, summaries or suggestions through the harness, or press the card's controls, and
 * let the event loop settle before reading the result. Timed labels hang on the harness's sleeper,
 * which moves only when a test advances it, while deliveries and fades are waited for in real
 * time. Tests that need a failing delivery save an empty server list first. Several tests count
 * paints or clock reads to show that a publication touches only the card it concerns.
 */
#include "WaitingCardHarness.h"

#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/resume/AccountResume.h"
#include "PelicarteKit/screens/sessions/ElidingLabel.h"
#include "PelicarteKit/screens/waiting/AdaptiveCardGrid.h"
#include "PelicarteKit/screens/waiting/WaitingCard.h"
#include "PelicarteKit/screens/waiting/WaitingCardHeaderRow.h"
#include "PelicarteKit/screens/waiting/WaitingCardStyle.h"
#include "PelicarteKit/screens/waiting/WaitingReplyField.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "Kestrix/view/ColorConversions.h"

#include "../pane/DarkPaletteScope.h"
#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/PaintCount.h"
#include "support/WaitUntil.h"
#include "support/model/SampledValues.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using testing::saveServers;
using testing::WaitingCardHarness;

class WaitingCardGuiTest : public ::testing::Test {
protected:
    // A card on screen in a window of its own, come "on screen" as its container would say.
    WaitingCard& show(const SessionRef& ref, bool detailed = false, bool appear = true) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Waiting"));
        auto* const layout = new QVBoxLayout(window.get());
        // The window owns the card as its parent, and the fixture owns the window, so the returned
        // reference holds until the windows are cleared or the test ends.
        auto* const card = new WaitingCard(h.environment(), ref, detailed, window.get());
        // Failing outcomes must leave this count at 0: the card reports that it acted only when
        // something went through.
        QObject::connect(card, &WaitingCard::acted, [this] { ++acted; });
        layout->addWidget(card);
        layout->addStretch(1);
        window->resize(460, detailed ? 760 : 520);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Reporting the card as on screen is a step of its own because the summary is asked for
        // then; one test leaves it out to see that nothing is asked before.
        if (appear)
            card->appear();
        WaitingCardHarness::settle();
        windows.push_back(std::move(window));
        return *card;
    }
    static void hover(WaitingCard& card, bool inside) {
        if (inside) {
            // The event is sent straight to the card, so the result depends neither on where the
            // real pointer is nor on the platform delivering mouse moves.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(&card, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&card, &leave);
        }
    }
    static QColor textColour(const QLabel& label) {
        return label.palette().color(QPalette::WindowText);
    }
    void keep(WaitingCard& card, const QString& name) {
        // Settles first so that pending updates are in the picture, then takes the whole window,
        // which shows the card on the background it is drawn over.
        WaitingCardHarness::settle();
        testing::keepScreenshot(card.window()->grab().toImage(), "waiting-card-" + name);
    }

    // Declared before the windows, so it is destroyed after them: the cards are gone before the
    // model, bus and sleeper they work with.
    WaitingCardHarness h;
    int acted = 0;
    std::vector<std::unique_ptr<QWidget>> windows;
};

TEST_F(WaitingCardGuiTest, OpensOnHoverPinOrDraftButNeverForSpaces) {
    const SessionRef ref = h.ref("work", AwaitingState::agentReady);
    WaitingCard& card = show(ref);
    EXPECT_FALSE(card.expanded());
    EXPECT_TRUE(card.revealHint().isVisible());
    EXPECT_EQ(card.revealHint().text(), "Hover to respond");
    EXPECT_FALSE(card.responseArea().isVisible());
    keep(card, "compact");

    hover(card, true);
    EXPECT_TRUE(card.responseArea().isVisible());
    EXPECT_FALSE(card.revealHint().isVisible());
    keep(card, "hovered");
    hover(card, false);
    EXPECT_FALSE(card.responseArea().isVisible());

    // A click on the row's empty space pins; Space on the focused row unpins.
    QTest::mouseClick(&card.headerRow(), Qt::LeftButton, {},
                      QPoint(card.headerRow().width() / 2, card.headerRow().height() / 2));
    // The pointer has left by now as far as the card knows, so only the pin can be holding the
    // response area open.
    EXPECT_TRUE(card.pinned());
    EXPECT_TRUE(card.responseArea().isVisible());
    keep(card, "pinned");
    // The key goes to the row itself, so pinning is within reach without a mouse.
    card.headerRow().setFocus();
    QTest::keyClick(&card.headerRow(), Qt::Key_Space);
    EXPECT_FALSE(card.pinned());
    EXPECT_FALSE(card.responseArea().isVisible());

    // Spaces alone keep nothing open, and the field counts as not empty for the prefill.
    card.setDraft("   ");
    EXPECT_FALSE(card.expanded());
    // The summary carries a reply that would normally fill the field. Three spaces count as text
    // the user typed, so the reply stays out and the one prefill is not used up.
    h.setSummary(ref, {"Ready for more.", "Run the tests", "", std::nullopt});
    WaitingCardHarness::settle();
    EXPECT_EQ(card.draft(), "   ");
    EXPECT_FALSE(card.didPrefill());
    card.setDraft("run it");
    EXPECT_TRUE(card.expanded());
}

TEST_F(WaitingCardGuiTest, TheResponseAreaFadesInAndOut) {
    WaitingCardEnvironment animated = h.environment();
    // With animation on, being visible and being opaque come apart: the area is visible from the
    // moment the pointer enters, while its opacity still has to climb to 1.0.
    animated.animated = true;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Waiting"));
    auto* const layout = new QVBoxLayout(&window);
    auto* const card =
        new WaitingCard(animated, h.ref("work", AwaitingState::agentReady), false, &window);
    layout->addWidget(card);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The opacity effect on the area is the only view the test has of the fade's progress, so the
    // area must carry one before the first hover.
    const auto* fade = qobject_cast<QGraphicsOpacityEffect*>(card->responseArea().graphicsEffect());
    ASSERT_TRUE(fade);
    hover(*card, true);
    EXPECT_TRUE(card->responseArea().isVisible());
    ASSERT_TRUE(testing::waitUntil([&] { return fade->opacity() == 1.0; }));
    // Once open, the height limit must be lifted again; a limit left over from the animation would
    // cut off content that grows later.
    EXPECT_EQ(card->responseArea().maximumHeight(), QWIDGETSIZE_MAX);
    hover(*card, false);
    EXPECT_TRUE(card->responseArea().isVisible()) << "it leaves by fading out";
    // Hiding is the last step of the fade. Hiding at once on leave would end the animation before
    // it could be seen, and the hint returns only after the area is gone.
    ASSERT_TRUE(testing::waitUntil([&] { return !card->responseArea().isVisible(); }));
    EXPECT_TRUE(card->revealHint().isVisible());
}

TEST_F(WaitingCardGuiTest, RowsReadTheModelAndShowServerTextsAsText) {
    const SessionRef ref = h.ref("work", AwaitingState::agentReady, QStringLiteral("pool"));
    // Text from a server's screen can hold markup. Shown as rich text, the tags would vanish and a
    // label could try to load the image, so the characters must appear exactly as they came.
    const QString hostile = QStringLiteral("<img src=\"file:///etc/passwd\"> <b>done</b>");
    h.setTail(ref, hostile + "\n");
    TmuxSession listed = testing::listed("work", QStringLiteral("pool"));
    // At 59 seconds the activity is still under a minute old, which reads as just now.
    listed.lastActivityAt = h.fixture.now.addSecs(-59);
    h.listSessions({listed});
    testing::SampledValues(h.model->statusSamplingService())
        .workingDirs(
            {{{h.box.id, "work", QStringLiteral("pool")}, QStringLiteral("/srv/projects/app/")}});
    WaitingCard& card = show(ref);

    EXPECT_EQ(card.serverName(), "Build box");
    // Of /srv/projects/app/ the label keeps the last two parts, dropping the trailing slash and
    // marking the cut with an ellipsis.
    EXPECT_EQ(card.folderLabel(), "…/projects/app");
    EXPECT_EQ(card.lastActiveLabel(), "active just now");
    EXPECT_EQ(card.need().headline, "Ready for your next step");
    const auto* quote = card.findChild<QWidget*>("waitingQuote");
    ASSERT_TRUE(quote && quote->isVisible());
    // The quote holds two labels, the caption first and the screen text second; the indexes below
    // and in other tests rest on that order.
    const QList<QLabel*> quoteLabels = quote->findChildren<QLabel*>();
    ASSERT_EQ(quoteLabels.size(), 2);
    EXPECT_EQ(quoteLabels[0]->text(), "Last on screen");
    EXPECT_EQ(quoteLabels[1]->text(), hostile);
    EXPECT_EQ(quoteLabels[1]->textFormat(), Qt::PlainText);
    for (const QLabel* label : card.findChildren<QLabel*>()) {
        // Covers every label of the card that has text, so a newly added one must be plain too.
        // Empty labels and the one showing the socket name pool are left out.
        if (!label->text().isEmpty() && label->text() != "pool") {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
    // The expected colour is worked out and not fixed: the ready state's green, adjusted where
    // needed to read against the card's own surface.
    EXPECT_EQ(textColour(*card.findChild<QLabel*>("waitingHeadline")),
              kestrix::ColorConversions::readableText(QColor(0x34, 0xC7, 0x59),
                                                      WaitingCardStyle::surface(card)));
    keep(card, "ready-with-quote");

    // A removed server, a folder of only a slash and a future activity.
    listed.lastActivityAt = h.fixture.now.addSecs(600);
    h.listSessions({listed});
    testing::SampledValues(h.model->statusSamplingService())
        .workingDirs({{{h.box.id, "work", QStringLiteral("pool")}, QStringLiteral("/")}});
    // With the server gone from the saved list its name cannot be looked up, and the card falls
    // back to a plain word.
    saveServers(h.model->savedServersService(), {});
    WaitingCardHarness::settle();
    EXPECT_EQ(card.findChild<QLabel*>("waitingServer")->text(), "server");
    EXPECT_EQ(card.folderLabel(), "/");
    EXPECT_EQ(card.lastActiveLabel(), "active just now");

    // Nothing known: no detail rows; no state: gray and "On screen now".
    h.listSessions({});
    testing::SampledValues(h.model->statusSamplingService()).workingDirs({});
    card.setRef(h.ref("work", std::nullopt, QStringLiteral("pool")));
    EXPECT_FALSE(card.findChild<QLabel*>("waitingFolder")->isVisible());
    // These label pointers were taken before the session reference changed, so the card has to
    // update its labels in place; making new ones would leave the pointers dangling.
    EXPECT_EQ(quoteLabels[0]->text(), "On screen now");
    EXPECT_EQ(textColour(*card.findChild<QLabel*>("waitingHeadline")), QColor(0x8E, 0x8E, 0x93));
}

TEST_F(WaitingCardGuiTest, APublicationRedrawsTheCardOnlyWhenItConcernsIt) {
    const SessionRef ref = h.ref("work", AwaitingState::agentReady);
    h.setTail(ref, QStringLiteral("All tests pass\n"));
    WaitingCard& card = show(ref);
    auto* const folder = card.findChild<ElidingLabel*>("waitingFolder");
    const auto* quote = card.findChild<QWidget*>("waitingQuote")->findChildren<QLabel*>()[1];
    testing::PaintCount counted;
    // Installed after the card has been shown and has settled, so the paints of its first
    // appearance are not counted.
    card.installEventFilter(&counted);

    // A session on the same server as the card's, differing only by name, so comparing the server
    // alone would not be enough to tell them apart.
    const SessionStateKey other{h.box.id, "other", std::nullopt};
    testing::SampledValues(h.model->statusSamplingService())
        .workingDirs({{other, QStringLiteral("/srv/other")}});
    testing::SampledValues(h.model->statusSamplingService()).runningSubagents({{other, 2}});
    WaitingCardHarness::settle();
    // Two publications have gone by, a working folder and a subagent count, and neither has an
    // entry for this card's session.
    EXPECT_EQ(counted.paints, 0) << "another session's publication redrew the card";
    EXPECT_FALSE(folder->isVisible());

    // Each publication hands over the whole map, so the other session's entry is repeated
    // unchanged and only the second entry is news.
    testing::SampledValues(h.model->statusSamplingService())
        .workingDirs({{other, QStringLiteral("/srv/other")},
                      {{h.box.id, "work", std::nullopt}, QStringLiteral("/srv/app")}});
    WaitingCardHarness::settle();
    EXPECT_GT(counted.paints, 0);
    EXPECT_TRUE(folder->isVisible());
    EXPECT_EQ(folder->fullText(), "/srv/app");

    h.setTail(ref, QStringLiteral("Two tests fail\n"));
    // The other session's count stays at 2 while this card's goes from none to 1, so this
    // publication does concern the card, and the quote must show the latest tail.
    testing::SampledValues(h.model->statusSamplingService())
        .runningSubagents({{other, 2}, {{h.box.id, "work", std::nullopt}, 1}});
    WaitingCardHarness::settle();
    EXPECT_EQ(quote->text(), "Two tests fail");
}

TEST_F(WaitingCardGuiTest, ASampleOfOneSessionRedrawsOnlyItsOwnCard) {
    const SessionRef work = h.ref("work", AwaitingState::agentReady);
    const SessionRef other = h.ref("other", AwaitingState::agentReady);
    const auto pane = [](const QString& name, const QString& tail) {
        PaneTail sampled;
        sampled.sessionName = name;
        sampled.tail = tail;
        return sampled;
    };
    // Both tails are in place before the cards exist, so their first paint already holds them and
    // the later sample is the only change.
    h.model->statusSamplingService().applyPaneTails(
        {pane("work", "All tests pass\n"), pane("other", "Docs built\n")}, h.box.id);
    // Both cards are shown before a filter is installed, so opening the second window cannot add
    // paints to the first card's count.
    WaitingCard* const cards[] = {&show(work), &show(other)};
    testing::PaintCount counts[2];
    for (int i = 0; i < 2; ++i)
        cards[i]->installEventFilter(&counts[i]);

    // A sample covers the whole server: both panes arrive again, but only the tail of work
    // differs. The card of other must go by the content and not by the fact that a sample came.
    h.model->statusSamplingService().applyPaneTails(
        {pane("work", "Two tests fail\n"), pane("other", "Docs built\n")}, h.box.id);
    WaitingCardHarness::settle();
    const auto* quote = cards[0]->findChild<QWidget*>("waitingQuote")->findChildren<QLabel*>()[1];
    EXPECT_EQ(quote->text(), "Two tests fail");
    EXPECT_GT(counts[0].paints, 0);
    EXPECT_EQ(counts[1].paints, 0) << "another session's sample redrew the card";
}

// The time a test keeps, counting how often it is read.
class CountingClock final : public Clock {
public:
    // Keeps a reference to the caller's time and copies nothing, so that time must outlive the
    // clock and changes to it are seen at the next read.
    explicit CountingClock(const QDateTime& time) : m_time(time) {}
    QDateTime now() const override {
        ++reads;
        return m_time;
    }

    // Mutable because reading the time is const in the interface, yet each read has to be counted.
    mutable int reads = 0;

private:
    const QDateTime& m_time;
};

// With a hundred cards, a sample of one session has only that session's card read its inputs
// again: every read takes the card's clock once, for the last-active time.
TEST_F(WaitingCardGuiTest, ASampleOfOneOfAHundredSessionsReadsOnlyItsOwnCard) {
    const auto pane = [](const QString& name, const QString& tail) {
        PaneTail sampled;
        sampled.sessionName = name;
        sampled.tail = tail;
        return sampled;
    };
    QList<PaneTail> tails;
    for (int index = 0; index < 100; ++index)
        tails.append(pane(QStringLiteral("s%1").arg(index), QStringLiteral("Docs built\n")));
    h.model->statusSamplingService().applyPaneTails(tails, h.box.id);
    const CountingClock clock(h.fixture.now);
    WaitingCardEnvironment environment = h.environment();
    // Swapped in before a card is made, so the cards take their time from the counting clock from
    // the beginning.
    environment.clock = clock;
    QWidget window;
    auto* const layout = new QVBoxLayout(&window);
    QList<WaitingCard*> cards;
    // All hundred cards share one window that is never shown. What is measured is the reading of
    // inputs, which needs no painting and no report of coming on screen.
    for (const PaneTail& tail : tails) {
        cards.append(new WaitingCard(
            environment, h.ref(tail.sessionName, AwaitingState::agentReady), false, &window));
        layout->addWidget(cards.back());
    }
    WaitingCardHarness::settle();
    // Building the cards reads the clock for each of them; the count starts afresh here so that
    // only the next sample is measured.
    clock.reads = 0;

    // One tail of the hundred changes, but the full list is applied, as a sample of the server
    // would bring it.
    tails[0] = pane("s0", "Two tests fail\n");
    h.model->statusSamplingService().applyPaneTails(tails, h.box.id);
    WaitingCardHarness::settle();
    const auto* quote = cards[0]->findChild<QWidget*>("waitingQuote")->findChildren<QLabel*>()[1];
    EXPECT_EQ(quote->text(), "Two tests fail");
    // One read is expected and a second is tolerated. If each card read its inputs again, the
    // count would be at least 100.
    EXPECT_LE(clock.reads, 2) << "cards of other sessions read their inputs again";
}

// Each state's colour, and the agent's last words in the quote, on a light desktop, a dark one and
// one whose placeholder colour sits close to its window: every text reads at the terminal's
// minimum against what is painted under it, and a colour that reads already stays as it is.
TEST_F(WaitingCardGuiTest, EachStateHasItsColourKeptReadableOnEveryTheme) {
    using kestrix::ColorConversions::contrastRatio;
    using kestrix::ColorConversions::over;
    // The colours are written out here and not taken from the style code, so a change there shows
    // up as a failure.
    const struct {
        std::optional<AwaitingState> state;
        QColor colour;
        const char* name;
    } states[] = {
        {AwaitingState::agentBusy, QColor(0xFF, 0xCC, 0x00), "busy"},
        {AwaitingState::agentAwaitingDecision, QColor(0xFF, 0x3B, 0x30), "deciding"},
        {AwaitingState::agentReady, QColor(0x34, 0xC7, 0x59), "ready"},
        {AwaitingState::agentReadyUserTyping, QColor(0xFF, 0x95, 0x00), "typing"},
        {AwaitingState::shellAfterAgent, QColor(0x8E, 0x8E, 0x93), "shell"},
    };
    const struct {
        QColor window;
        QColor placeholder;
        const char* name;
    } themes[] = {
        {QApplication::palette().color(QPalette::Window),
         QApplication::palette().color(QPalette::PlaceholderText), "light"},
        {QColor(0x1e, 0x1e, 0x1e), QColor(0x9a, 0x9a, 0x9a), "dark"},
        {QColor(0x2d, 0x2d, 0x2d), QColor(0x44, 0x44, 0x44), "faint"},
    };
    // The application palette is shared by the whole process, so it is kept here and put back
    // after the last theme.
    const QPalette saved = QApplication::palette();
    for (const auto& theme : themes) {
        QPalette desktop = saved;
        desktop.setColor(QPalette::Window, theme.window);
        desktop.setColor(QPalette::PlaceholderText, theme.placeholder);
        // The text colour follows the window's lightness: 0x1e is 30 and 0x2d is 45, both below
        // 128, so those two themes get white text.
        desktop.setColor(QPalette::WindowText,
                         theme.window.lightness() < 128 ? Qt::white : Qt::black);
        QApplication::setPalette(desktop);
        for (const auto& step : states) {
            const std::string name = std::string(theme.name) + " " + step.name;
            const SessionRef ref = h.ref(QStringLiteral("s-") + step.name, step.state);
            // The leading bullet marks a line the agent said, so the quote has words to show in
            // the ready state.
            h.setTail(ref, QStringLiteral("● Two tests fail\n"));
            WaitingCard& card = show(ref);
            const QImage picture = card.window()->grab().toImage();
            // What lies under a text: the card's own fill, and the quote's over it.
            const auto paintedAt = [&](const QWidget& widget, QPoint at) {
                // Positions in the widget serve directly as pixels of the grabbed window, which
                // holds at a device pixel ratio of 1.
                return picture.pixelColor(widget.mapTo(card.window(), at));
            };
            // Four pixels in from the left edge at half height lies beyond the border and beside
            // the text, so the sample is the card's bare fill.
            const QColor cardFill = paintedAt(card, QPoint(4, card.height() / 2));
            std::vector<std::pair<const QLabel*, QColor>> texts = {
                {card.findChild<QLabel*>("waitingHeadline"), cardFill},
                {card.findChild<QLabel*>("waitingBody"), cardFill},
            };
            const auto* quote = card.findChild<QWidget*>("waitingQuote");
            ASSERT_TRUE(quote) << name;
            // Only the ready state has to show the quote. In the other states it may be hidden,
            // and its labels are then left out of the contrast check.
            EXPECT_TRUE(quote->isVisible() || step.state != AwaitingState::agentReady) << name;
            if (quote->isVisible()) {
                // Sampled three pixels below the quote's top edge, above its first line of text.
                // The quote has a fill of its own, so the card's fill would be the wrong ground to
                // measure against.
                const QColor quoteFill = paintedAt(*quote, QPoint(quote->width() / 2, 3));
                for (const QLabel* label : quote->findChildren<QLabel*>())
                    texts.emplace_back(label, quoteFill);
            }
            // A text colour may be partly transparent, so it is first blended over what lies
            // beneath; the ratio is then that of the colour the user sees.
            for (const auto& [label, under] : texts)
                EXPECT_GE(contrastRatio(over(textColour(*label), under), under), 1.98)
                    << name << " " << label->text().toStdString();
            const QColor headline = textColour(*card.findChild<QLabel*>("waitingHeadline"));
            // A state colour with a ratio of 2.1 or more must come through untouched. Below that
            // it may be lightened or darkened, but its hue may move by 3 degrees at most, so the
            // state stays recognisable. A colour without hue gives -1 and is passed over; the
            // shell gray does have one, 240, as its blue is slightly stronger.
            if (contrastRatio(step.colour, cardFill) >= 2.1) {
                EXPECT_EQ(headline, step.colour) << name;
            } else if (step.colour.hsvHue() >= 0) {
                EXPECT_NEAR(headline.hsvHue(), step.colour.hsvHue(), 3) << name;
            }
            // The border sits on the card's edge, at 0.28 while compact.
            const QImage shown = card.grab().toImage();
            EXPECT_GT(shown.pixelColor(shown.width() / 2, 0).alpha(), 0) << name;
            keep(card, QStringLiteral("state-%1-%2").arg(theme.name, step.name));
            // Destroys the card before the next state or palette, so each picture shows one card
            // built entirely under the current theme. The card reference must not be used after
            // this.
            windows.clear();
        }
    }
    QApplication::setPalette(saved);
}

TEST_F(WaitingCardGuiTest, DisconnectedFavoriteShowsItsRememberedTitleAndHelp) {
    const SessionRef ref = h.ref("fav", AwaitingState::agentReady);
    StarredSession star = testing::star(h.box.id, "fav");
    star.lastTitle = QStringLiteral("Billing migration");
    star.lastSeenConnected = h.fixture.now.addSecs(-3 * 3600);
    showStarred(h.fixture, {star});
    // The session is starred but not in the server's listing, and that combination is what makes
    // the card a disconnected favorite.
    WaitingCard& card = show(ref);
    ASSERT_TRUE(card.isDisconnectedFavorite());
    EXPECT_EQ(card.goal(), "Billing migration");
    QLabel* mark = nullptr;
    // The mark is looked up by its accessible name, which also makes sure that a screen reader has
    // words for it.
    for (QLabel* label : card.findChildren<QLabel*>())
        if (label->accessibleName() == "Disconnected favorite")
            mark = label;
    ASSERT_TRUE(mark && mark->isVisible());
    // Three hours is 3 * 3600 seconds before the fixture's time, and the help rounds it to words.
    EXPECT_TRUE(
        card.disconnectedFavoriteHelp().startsWith("Disconnected (last active 3 hours ago)"));
    // The tooltip is HTML, so it is turned back into plain text and its whitespace collapsed
    // before it is compared with the help text.
    QTextDocument tip;
    tip.setHtml(mark->toolTip());
    EXPECT_EQ(tip.toPlainText().simplified(), card.disconnectedFavoriteHelp());
    // Without a time of last connection the bracketed part is left out altogether, so no empty or
    // invented age appears.
    star.lastSeenConnected.reset();
    showStarred(h.fixture, {star});
    EXPECT_EQ(card.disconnectedFavoriteHelp(),
              "Disconnected. Open reconnects it and resumes the conversation.");

    // Once it is listed again it is an ordinary session with its ordinary name.
    h.listSessions({testing::listed("fav")});
    WaitingCardHarness::settle();
    EXPECT_FALSE(card.isDisconnectedFavorite());
    EXPECT_FALSE(mark->isVisible());
    EXPECT_EQ(card.goal(), "fav");
}

TEST_F(WaitingCardGuiTest, SummaryIsAskedOnceOnAppearanceAndAgainOnEachStateChange) {
    const SessionRef ref = h.ref("work", AwaitingState::agentBusy);
    // Shown without the report of coming on screen, so the first request can be tied to the call
    // that follows.
    WaitingCard& card = show(ref, false, false);
    EXPECT_TRUE(h.asks->ensured.isEmpty()) << "nothing before it comes on screen";
    card.appear();
    // A card can come on screen again when it is scrolled back; the second report must not ask for
    // the same state twice.
    card.appear();
    WaitingCardHarness::settle();
    EXPECT_EQ(h.asks->ensured, QStringList{"work:agentBusy"});
    // Four changes of reference but two new requests: the repeated deciding state and the unknown
    // state ask for nothing. The recorder notes each request as session and state.
    card.setRef(h.ref("work", AwaitingState::agentAwaitingDecision));
    card.setRef(h.ref("work", AwaitingState::agentAwaitingDecision));
    card.setRef(h.ref("work", std::nullopt));
    card.setRef(h.ref("work", AwaitingState::agentReady));
    EXPECT_EQ(h.asks->ensured,
              QStringList({"work:agentBusy", "work:agentAwaitingDecision", "work:agentReady"}));
}

TEST_F(WaitingCardGuiTest, TheSummaryReplacesTheDetailAndPrefillsOnlyOnce) {
    const SessionRef ref = h.ref("work", AwaitingState::agentAwaitingDecision);
    WaitingCard& card = show(ref);
    EXPECT_EQ(card.bodyDetail(), card.need().detail);
    EXPECT_EQ(card.draft(), "");

    // The summary has a reply but no text. The two are used apart: the body keeps its own detail
    // while the reply still fills the empty field.
    h.setSummary(ref, {"", "Yes", "", std::nullopt});
    WaitingCardHarness::settle();
    EXPECT_EQ(card.bodyDetail(), card.need().detail) << "an empty summary keeps the detail";
    EXPECT_EQ(card.draft(), "Yes");
    EXPECT_TRUE(card.didPrefill());

    // Emptying the field stands for a user who rejected the prefilled reply. The field is empty
    // again, but the one prefill is spent, so the next summary leaves it alone.
    card.setDraft("");
    h.setSummary(ref, {"Asks to run make.", "Yes, run it", "Builds only", 2});
    WaitingCardHarness::settle();
    EXPECT_EQ(card.findChild<QLabel*>("waitingBody")->text(), "Asks to run make.");
    // The summary has both a reply text and option 2; the option number wins, since that is what
    // the waiting prompt takes.
    EXPECT_EQ(card.recommendedReply(), "2");
    EXPECT_EQ(card.draft(), "") << "a cleared field stays cleared";
}

TEST_F(WaitingCardGuiTest, TopBlockFollowsTheSummaryAndTheSuggestion) {
    const SessionRef ref = h.ref("work", AwaitingState::agentAwaitingDecision);
    WaitingCard& card = show(ref, false, true);
    // Pinned so that the response area stays open without the pointer; otherwise the blocks inside
    // would count as not visible.
    card.togglePinned();
    // No block: the nudge, and a steering problem shows under it.
    EXPECT_TRUE(card.suggestNudge().isVisible());
    EXPECT_EQ(card.suggestNudge().text(), "Suggest a reply");
    card.suggestNudge().click();
    WaitingCardHarness::settle();
    ASSERT_TRUE(card.steeringNote()) << "signed out: the model says so";
    EXPECT_TRUE(card.steeringNoteLabel().isVisible());
    keep(card, "nudge-with-note");

    // An option-only suggestion: "Choose option 4" without "Use this"; the field holds 4.
    h.setSuggestion(ref, "", 4);
    WaitingCardHarness::settle();
    EXPECT_TRUE(card.suggestionBlock().isVisible());
    EXPECT_FALSE(card.steeringNoteLabel().isVisible());
    const QList<QLabel*> texts = card.suggestionBlock().findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const QLabel* l) { return l->text() == "Choose option 4"; }));
    const auto uses = card.suggestionBlock().findChildren<QPushButton*>();
    // The button exists but stays hidden, as there is no reply text to copy. The option has
    // already gone into the untouched field as the prefill.
    ASSERT_EQ(uses.size(), 1);
    EXPECT_FALSE(uses[0]->isVisible());
    EXPECT_EQ(card.draft(), "4");
    keep(card, "suggestion");

    // A summary with reply text wins the block; "Use this" copies its reply.
    h.setSummary(ref, {"Asks to overwrite config.", "Keep the old file", "Safer", std::nullopt});
    WaitingCardHarness::settle();
    EXPECT_TRUE(card.recommendationBlock().isVisible());
    EXPECT_FALSE(card.suggestionBlock().isVisible());
    const auto useThis = card.recommendationBlock().findChildren<QPushButton*>();
    ASSERT_EQ(useThis.size(), 1);
    // The field still holds 4 from the suggestion. Pressing the button is an explicit choice, so
    // unlike the prefill it replaces what is there.
    useThis[0]->click();
    EXPECT_EQ(card.draft(), "Keep the old file");
    keep(card, "recommendation");

    // The refresh asks for a new summary while one exists.
    h.asks->ensured.clear();
    card.recommendationBlock().findChild<QToolButton*>()->click();
    EXPECT_EQ(h.asks->ensured, QStringList{"work:agentAwaitingDecision"});

    // While anything is being made: "Thinking…" and the spinners.
    ASSERT_TRUE(
        h.summaries->startHeld({ref.serverId, ref.sessionName, ref.socketName}, std::nullopt));
    WaitingCardHarness::settle();
    // The held summary never finishes in this test, so the busy look can be checked at rest. The
    // refresh button gives way to the spinner, and the nudge is disabled so no second request can
    // start.
    EXPECT_TRUE(card.refreshInFlight());
    EXPECT_FALSE(card.recommendationBlock().findChild<QToolButton*>()->isVisible());
    EXPECT_TRUE(card.recommendationBlock().findChild<QProgressBar*>()->isVisible());
    EXPECT_EQ(card.suggestNudge().text(), "Thinking…");
    EXPECT_FALSE(card.suggestNudge().isEnabled());
}

TEST_F(WaitingCardGuiTest, ReturnSendsAndShiftReturnBreaksTheLine) {
    // With no saved server a send ends in failure quickly and without a network.
    saveServers(h.model->savedServersService(), {});
    WaitingCard& card = show(h.ref("work", AwaitingState::agentReady));
    card.togglePinned();
    EXPECT_FALSE(card.sendButton().isEnabled());
    card.field().setFocus();
    QTest::keyClicks(&card.field(), "one");
    // Shift with Return must go into the text. If it sent, the draft would not hold both lines.
    QTest::keyClick(&card.field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&card.field(), "two");
    EXPECT_EQ(card.draft(), "one\ntwo");
    EXPECT_TRUE(card.sendButton().isEnabled());
    // Spaces and a line break are not a reply, so the button goes by the trimmed text and not by
    // the length.
    card.setDraft(" \n ");
    EXPECT_FALSE(card.sendButton().isEnabled());
    card.setDraft("go on");
    QTest::keyClick(&card.field(), Qt::Key_Return);
    // No saved server: the delivery fails, the text stays and the label clears after 2.5 s.
    ASSERT_TRUE(testing::waitUntil([&] { return card.sendFailed(); }));
    // The typed text must survive a failed send so that the user can try again without typing it
    // anew.
    EXPECT_EQ(card.draft(), "go on");
    EXPECT_EQ(card.statusLabel().text(), "Couldn't send");
    EXPECT_EQ(acted, 0);
    // Goes to just before the end of the hold: 2400 ms leaves the label standing, and the 100 ms
    // below complete the 2500. Clearing early or late would each fail one of the two checks.
    h.sleeper.advance(std::chrono::milliseconds(2400));
    WaitingCardHarness::settle();
    EXPECT_TRUE(card.sendFailed());
    h.sleeper.advance(std::chrono::milliseconds(100));
    WaitingCardHarness::settle();
    EXPECT_FALSE(card.sendFailed());
    EXPECT_FALSE(card.statusLabel().isVisible());
}

TEST_F(WaitingCardGuiTest, MarkingABusySessionDoneAsksFirst) {
    saveServers(h.model->savedServersService(), {});
    WaitingCard& card = show(h.ref("work", AwaitingState::agentBusy));
    card.togglePinned();
    keep(card, "busy");
    card.markDoneButton().click();
    WaitingCardHarness::settle();
    // The box is there for the test to reach while the event loop goes on, so the card must open
    // it without blocking in the click.
    QMessageBox* confirm = card.markDoneConfirmation();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "This session is still working");
    EXPECT_EQ(confirm->informativeText(), "Marking it done will exit the assistant and may "
                                          "interrupt what it's doing. Continue?");
    EXPECT_TRUE(card.showingMarkDoneConfirm());
    EXPECT_EQ(confirm->windowModality(), Qt::WindowModal);
    // Cancel is the default, so a Return pressed out of habit does not end a session that is still
    // at work.
    EXPECT_EQ(confirm->defaultButton()->text(), "Cancel");
    testing::keepScreenshot(card.window()->grab().toImage(), "waiting-card-confirmation-card");
    testing::keepScreenshot(confirm->grab().toImage(), "waiting-card-confirmation");
    // Escape counts as a refusal: no marking begins, and no failure is shown for something that
    // was never tried.
    QTest::keyClick(confirm, Qt::Key_Escape);
    WaitingCardHarness::settle();
    EXPECT_FALSE(card.showingMarkDoneConfirm());
    EXPECT_FALSE(card.markingDone());
    EXPECT_FALSE(card.markDoneCouldNotConfirm());

    card.markDoneButton().click();
    WaitingCardHarness::settle();
    confirm = card.markDoneConfirmation();
    ASSERT_TRUE(confirm);
    QPushButton* destructive = nullptr;
    // In a button's text a lone ampersand marks a shortcut letter, so the button is found by its
    // accessible name, where the ampersand stands for itself.
    for (QAbstractButton* button : confirm->buttons())
        if (button->accessibleName() == "Mark done & exit")
            destructive = qobject_cast<QPushButton*>(button);
    ASSERT_TRUE(destructive);
    destructive->click();
    // Without a saved server the model answers failed.
    ASSERT_TRUE(testing::waitUntil([&] { return card.markDoneCouldNotConfirm(); }));
    EXPECT_EQ(card.statusLabel().text(), "Couldn't confirm — try again");
    // After a failure the button must be usable again, as the label invites another try.
    EXPECT_TRUE(card.markDoneButton().isEnabled());
    EXPECT_EQ(acted, 0);
    // Advancing by the card's own constant keeps this test right if the length of the hold
    // changes.
    h.sleeper.advance(WaitingCard::outcomeHold);
    WaitingCardHarness::settle();
    EXPECT_FALSE(card.markDoneCouldNotConfirm());
}

TEST_F(WaitingCardGuiTest, OtherStatesMarkDoneAtOnce) {
    saveServers(h.model->savedServersService(), {});
    WaitingCard& card = show(h.ref("work", AwaitingState::agentReady));
    card.togglePinned();
    card.markDoneButton().click();
    // Checked straight after the click, before events run. The failure awaited next shows that the
    // marking really started without a question.
    EXPECT_FALSE(card.markDoneConfirmation());
    ASSERT_TRUE(testing::waitUntil([&] { return card.markDoneCouldNotConfirm(); }));
}

TEST_F(WaitingCardGuiTest, MarkDoneLabelsWinOverSendLabels) {
    saveServers(h.model->savedServersService(), {});
    WaitingCard& card = show(h.ref("work", AwaitingState::agentReady));
    card.togglePinned();
    card.send(QStringLiteral("go on"));
    ASSERT_TRUE(testing::waitUntil([&] { return card.sendFailed(); }));
    EXPECT_EQ(card.statusLabel().text(), "Couldn't send");
    // The sleeper has not been advanced, so the hold of the failed send is still running when the
    // second action begins.
    card.markDone();
    ASSERT_TRUE(testing::waitUntil([&] { return card.markDoneCouldNotConfirm(); }));
    // The send's flag stays set underneath; only the choice of label changes. Clearing it here
    // would let the two actions disturb each other's state.
    EXPECT_TRUE(card.sendFailed());
    EXPECT_EQ(card.statusLabel().text(), "Couldn't confirm — try again");
    EXPECT_FALSE(card.statusSpinner().isVisible());
    // Both holds end together here: each clears only its own flags.
    h.sleeper.advance(WaitingCard::outcomeHold);
    WaitingCardHarness::settle();
    EXPECT_FALSE(card.sendFailed());
    EXPECT_FALSE(card.markDoneCouldNotConfirm());
    EXPECT_FALSE(card.statusLabel().isVisible());
}

TEST_F(WaitingCardGuiTest, OpenPostsOnItsOwnWindowAndNewWindowRaisesTheEpoch) {
    // A second bus that the card knows nothing of. An opening that reached it would mean that
    // clicking in one window moves another.
    WindowEventBus otherWindow;
    QList<SessionNavigationTarget> here, there;
    QObject::connect(&h.bus, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { here.append(target); });
    QObject::connect(&otherWindow, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { there.append(target); });
    const SessionRef ref = h.ref("work", AwaitingState::agentReady, QStringLiteral("pool"));
    h.listSessions({testing::listed("work", QStringLiteral("pool"), QStringLiteral("Fix login"))});
    WaitingCard& card = show(ref);
    card.togglePinned();
    card.openButton().click();
    ASSERT_EQ(here.size(), 1);
    EXPECT_TRUE(there.isEmpty());
    EXPECT_EQ(here[0].sessionName, "work");
    EXPECT_EQ(here[0].socketName, "pool");
    // The title travels with the target, so the opened session can carry the display name Fix
    // login from the start.
    EXPECT_EQ(here[0].title, card.goal());

    // The same key is built here from server, session and socket, so the id also shows that the
    // socket name is part of a window's identity.
    const QString id = SessionWindowKey{h.box.id, "work", QStringLiteral("pool"), {}}.id();
    card.newWindowButton().click();
    card.newWindowButton().click();
    // The epoch counts requests for one id. Pressing twice gives 2, so a window that is already
    // open can still notice the second press.
    EXPECT_EQ(h.model->sessionWindows().sessionWindowExpandSignal().get().epoch(id), 2u);
    ASSERT_EQ(h.openedWindows.size(), 2);
    EXPECT_EQ(h.openedWindows[0].id(), id);

    // A display name that is only the tmux name goes without a title.
    WaitingCard& plain = show(h.ref("bare", AwaitingState::agentReady));
    plain.openInDetail();
    ASSERT_EQ(here.size(), 2);
    // Here the goal is just the name bare; sending it as a title would pass off a plain session
    // name as a chosen one.
    EXPECT_EQ(here[1].title, std::nullopt);
}

TEST_F(WaitingCardGuiTest, ResumeOnlyWhenRateLimitedWithOneRequestAndTheModelsError) {
    const SessionRef ref = h.ref("work", AwaitingState::agentAwaitingDecision);
    WaitingCard& card = show(ref);
    card.togglePinned();
    EXPECT_FALSE(card.resumeSection().isVisible());

    // A conversation the model cannot identify: it says so in its error map.
    testing::SampledValues(h.model->statusSamplingService())
        .rateLimited({{h.box.id, "work", std::nullopt}});
    WaitingCardHarness::settle();
    ASSERT_TRUE(card.resumeSection().isVisible());
    EXPECT_EQ(card.resumeButton().text(), "Resume on another account");
    // Two starts in a row, the second while the first may still be running, must end in one error
    // and no confirmation.
    card.resumeButton().click();
    card.startResume();
    ASSERT_TRUE(testing::waitUntil([&] { return card.resumeError().isVisible(); }));
    EXPECT_EQ(card.resumeError().text(), "Couldn't identify this conversation to resume it — "
                                         "open the session, then try again.");
    EXPECT_EQ(card.resumeError().palette().color(QPalette::WindowText),
              kestrix::ColorConversions::readableText(QColor(0xFF, 0x95, 0x00),
                                                      WaitingCardStyle::surface(card)));
    EXPECT_FALSE(card.resumeConfirmation().isVisible());
    EXPECT_EQ(acted, 0);
    keep(card, "resume-error");
    // A later attempt that gets past the checks clears it, here one whose server never answers:
    // its login has what it needs, so the attempt waits there, and no quick failure of its own
    // replaces the error before the card shows it cleared.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    Server quiet = h.box;
    quiet.hostname = QStringLiteral("127.0.0.1");
    // The system picks a free port, so the test cannot collide with another service on the
    // machine.
    quiet.port = silent.serverPort();
    quiet.username = QStringLiteral("someone");
    quiet.authMethod = ServerAuthMethod::password(QStringLiteral("quiet-password"));
    h.fixture.secretStore->save("password", QStringLiteral("quiet-password"));
    saveServers(h.model->savedServersService(), {quiet});
    // Supplies the conversation id whose absence stopped the first attempt, so the next one gets
    // beyond that check.
    h.model->sessionTitlesService().noteSessionConversation(LiveTitleKey{h.box.id, "work", {}},
                                                            QStringLiteral("id"));
    card.startResume();
    // The attempt runs as a task: it gets past the checks a few turns of the event loop later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !card.resumeError().isVisible(); }, 5000))
        << "the model clears it, never the card; the card shows: "
        << card.resumeError().text().toStdString();
}

TEST_F(WaitingCardGuiTest, KeyboardReachesEveryControl) {
    const SessionRef ref = h.ref("work", AwaitingState::agentAwaitingDecision);
    // The rate limit below brings the resume button into view, so the tab order can be checked
    // with every control listed further down present.
    h.setSummary(ref, {"Asks to run make.", "", "", 1});
    testing::SampledValues(h.model->statusSamplingService())
        .rateLimited({{h.box.id, "work", std::nullopt}});
    WaitingCard& card = show(ref);
    card.headerRow().setFocus();
    // Pins from the keyboard as well, since hidden controls do not take part in the tab order.
    QTest::keyClick(&card.headerRow(), Qt::Key_Space);
    ASSERT_TRUE(card.responseArea().isVisible());
    // The whole window is audited, as the tab chain belongs to the window and not to a single
    // card.
    const auto audit = testing::auditAccessibility(*card.window());
    EXPECT_TRUE(audit.passed()) << audit.report();
    for (QWidget* control :
         {static_cast<QWidget*>(&card.headerRow()), static_cast<QWidget*>(&card.field()),
          static_cast<QWidget*>(&card.sendButton()), static_cast<QWidget*>(&card.openButton()),
          static_cast<QWidget*>(&card.newWindowButton()),
          static_cast<QWidget*>(&card.markDoneButton()),
          static_cast<QWidget*>(&card.resumeButton())})
        EXPECT_TRUE(audit.tabOrder.contains(control)) << control->accessibleName().toStdString();
}

// At the grid's narrowest cell every control and the longest status show whole, inside the card.
TEST_F(WaitingCardGuiTest, TheControlsFitTheNarrowestCard) {
    saveServers(h.model->savedServersService(), {});
    // Laid out as the dashboard's grid lays it out: the cell's width is the card's, whatever
    // the card would rather have.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Waiting"));
    auto* const grid = new AdaptiveCardGrid(AdaptiveCardGrid::waitingMetrics, &window);
    // Without margins the window's width is the grid's width, so a window of the minimum cell
    // width gives one cell of exactly that width; the assertion further down holds this to
    // account.
    grid->setContentsMargins(0, 0, 0, 0);
    auto* const made =
        new WaitingCard(h.environment(), h.ref("work", AwaitingState::agentReady), false, &window);
    grid->setWidgets({made});
    window.resize(AdaptiveCardGrid::waitingMetrics.minCell, 520);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    made->appear();
    WaitingCard& card = *made;
    card.togglePinned();
    // Marking done without a saved server fails, which puts the long status text beside the
    // buttons, the tightest case for the row.
    card.markDone();
    ASSERT_TRUE(testing::waitUntil([&] { return card.markDoneCouldNotConfirm(); }));
    WaitingCardHarness::settle();
    ASSERT_EQ(card.width(), AdaptiveCardGrid::waitingMetrics.minCell);
    const QRect inside = card.rect();
    for (QWidget* control :
         {static_cast<QWidget*>(&card.sendButton()), static_cast<QWidget*>(&card.openButton()),
          static_cast<QWidget*>(&card.newWindowButton()),
          static_cast<QWidget*>(&card.markDoneButton()),
          static_cast<QWidget*>(&card.statusLabel())}) {
        // The controls may sit inside nested widgets, so their place is mapped to the card before
        // it is compared with the card's rectangle.
        const QRect frame(control->mapTo(&card, QPoint(0, 0)), control->size());
        EXPECT_TRUE(control->isVisible()) << control->accessibleName().toStdString();
        // A control squeezed below its size hint could lie inside the card and still have its text
        // cut, so both conditions are needed.
        EXPECT_GE(control->width(), control->sizeHint().width())
            << control->accessibleName().toStdString();
        EXPECT_TRUE(inside.contains(frame)) << control->accessibleName().toStdString();
    }
    // Measures the text itself on one line, so a label that is wide enough only when shortened or
    // wrapped would not pass.
    EXPECT_GE(card.statusLabel().width(),
              card.statusLabel().fontMetrics().horizontalAdvance(card.statusLabel().text()));
    keep(card, "narrowest");
}

TEST_F(WaitingCardGuiTest, DetailedCardInTheDark) {
    // Set before the card is made and kept until the test's end, so both building and grabbing
    // happen under the dark palette.
    const testing::DarkPaletteScope dark(true);
    const SessionRef ref = h.ref("work", AwaitingState::agentAwaitingDecision);
    h.setTail(ref, QStringLiteral("Do you want to proceed?\n❯ 1. Yes\n  2. No\n"));
    h.setSummary(ref, {"Asks to run the migration.", "", "It only adds a column", 1});
    WaitingCard& card = show(ref, true, true);
    // No hover, pin or draft here: a detailed card is open from the start, so the hint about
    // hovering would make no sense and stays hidden.
    EXPECT_TRUE(card.expanded());
    EXPECT_TRUE(card.contextEditor());
    EXPECT_FALSE(card.revealHint().isVisible());
    keep(card, "detailed-dark");
}

} // namespace
} // namespace pelicarte
