/*
 * Shows the diagnostics page in a live window and checks its log list, copy and clear buttons,
 * telemetry switch and report sending. A test records entries or sets rig fields first, then calls
 * open(), which builds the page over the fixture's log and the rig's reporter. A report goes from
 * the send button through an owner authorization coroutine to a fake intake, whose recorded
 * requests show what was sent. Much of this finishes later, so the tests wait with qWaitFor, which
 * keeps the event loop turning. Clicks and pixel checks depend on a window that is exposed and
 * laid out.
 */
#include "PelicarteKit/account/CredentialGate.h"
#include "PelicarteKit/account/OwnerCheck.h"
#include "PelicarteKit/account/OwnerPasswordDialog.h"
#include "PelicarteKit/diagnostics/Diagnostics.h"
#include "PelicarteKit/livedebug/views/DiagnosticsUploader.h"
#include "PelicarteKit/livedebug/views/ProblemReportIntake.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/settings/DiagnosticLogView.h"
#include "PelicarteKit/screens/settings/DiagnosticRow.h"
#include "PelicarteKit/screens/settings/DiagnosticsTab.h"
#include "PelicarteKit/screens/settings/SettingsView.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/telemetry/TelemetryReporter.h"

#include "fakes/FakeProblemReportIntake.h"
#include "support/AccessibilityAudit.h"
#include "support/CountingUploads.h"
#include "support/FixedTelemetryPlaces.h"
#include "support/model/AppModelFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;
namespace pt = pelicarte::testing;

namespace diagnostics_tab_gui_test {

// Members are destroyed in reverse order, so tab goes before reporter, and reporter before the
// fixture whose log it points to. Keep that order when adding members.
class DiagnosticsTabRig : public ::testing::Test {
protected:
    DiagnosticsTabRig() {
        // Set before fixture.make() below, so that the model is built with an upload that posts to
        // the fake intake.
        fixture.dependencies.problemReportUpload =
            std::make_shared<ProblemReportIntake>(network, intake.url());
        // The real password prompt, or an answer the test gives when it is ready.
        fixture.ownerAuthorization = [this](QString reason) -> QCoro::Task<bool> {
            // Read when a request arrives, not when the rig is built, so a test can still set the
            // flag in its body.
            if (realOwnerPrompt)
                co_return co_await OwnerCheck::authorize(reason);
            // Counted before the wait, so a test can see that the prompt was reached while its
            // answer is still pending.
            ++prompts;
            // This asks whether an answer exists, not what it says: answer = false ends the loop
            // too and is returned as a refusal. The sleep suspends the coroutine, which lets the
            // test and the event loop go on.
            while (!answer)
                co_await QCoro::sleepFor(5ms);
            // Taking the answer leaves the optional empty, so the next request waits for one of
            // its own.
            co_return *std::exchange(answer, std::nullopt);
        };
        model = &fixture.make();
        TelemetryReporter::Options options;
        // The telemetry settings live in a file in the temporary folder, so a test that flips the
        // switch leaves the user's own settings alone.
        options.defaults =
            std::make_shared<QSettings>(folder.filePath("telemetry.ini"), QSettings::IniFormat);
        options.spoolFileURL = folder.filePath("spool.json");
        options.uploader = std::make_shared<pt::CountingUploads>(uploads);
        const auto places = std::make_shared<pelicarte::testing::FixedTelemetryPlaces>();
        // One object fills both roles, so log locations and saved identities come from the same
        // fixed places.
        options.logLocations = places;
        options.savedIdentities = places;
        options.log = &fixture.log;
        reporter = std::make_unique<TelemetryReporter>(options);
    }

    // Builds the page from the state at this moment: entries already in the log are listed, while
    // later ones need a refresh. Calling it again replaces the page and leaves earlier references
    // dangling.
    DiagnosticsTab& open() {
        DiagnosticsTab::Environment environment;
        environment.log = &fixture.log;
        environment.telemetry = reporter.get();
        // How long the copy button keeps its "Copied!" text. It is short, so that the wait for the
        // old label ends quickly.
        environment.copiedFor = 150ms;
        // The services come from whatever model points to now, so a test that makes a new model
        // has to do it before open().
        tab = std::make_unique<DiagnosticsTab>(
            model->diagnosticsAsking(), model->credentialGate(), model->credentialGateAsking(),
            model->liveDebugSupportAsking(), std::move(environment));
        tab->setWindowTitle(QStringLiteral("Diagnostics"));
        tab->resize(600, 900);
        tab->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
        return *tab;
    }
    // Gives null when no child has both this object name and type T. Callers dereference the
    // result directly, so renaming a widget means changing the tests with it.
    template <typename T> T* find(const char* name) {
        return tab->findChild<T*>(QLatin1String(name));
    }
    int count(const char* name) { return int(tab->findChildren<QWidget*>(name).size()); }

    QTemporaryDir folder;
    fakes::FakeProblemReportIntake intake;
    QNetworkAccessManager network;
    pt::AppModelFixture fixture;
    AppModel* model = nullptr;
    int uploads = 0;
    std::unique_ptr<TelemetryReporter> reporter;
    std::unique_ptr<DiagnosticsTab> tab;
    bool realOwnerPrompt = false;
    int prompts = 0;
    // Empty means no answer yet, true confirms and false refuses. It may be set before or after
    // the prompt is reached, since the coroutine polls for it.
    std::optional<bool> answer;
};

// The real owner prompt (the PAM password dialog) while it is on screen.
OwnerPasswordDialog* diagnosticsTabShownPrompt() {
    // The dialog is opened inside the authorization coroutine, which hands the test no pointer, so
    // it is looked up among the top-level windows. Null means it is not on screen yet, which lets
    // a caller poll.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<OwnerPasswordDialog*>(widget);
            dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// A wrong password is refused in the prompt, which stays for another try; cancelling it then
// sends nothing.
TEST_F(DiagnosticsTabRig, AWrongPasswordInTheRealPromptSendsNothing) {
    // Has to be set before the send click, because the authorization reads it when the request
    // arrives.
    realOwnerPrompt = true;
    open();
    find<QPushButton>("sendReportButton")->click();
    OwnerPasswordDialog* dialog = nullptr;
    // The single = is meant: it keeps the dialog for the steps below, and the pointer doubles as
    // the condition, null meaning wait on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = diagnosticsTabShownPrompt()); }, 15000));
    QString shown;
    // The text of all labels is joined, so the check holds whichever label carries the sentence.
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        shown += label->text() + QLatin1Char('\n');
    EXPECT_TRUE(shown.contains("Authorize sending your Pelicarte diagnostics to Norvanta."))
        << shown.toStdString();
    dialog->findChild<QLineEdit*>()->setText(QStringLiteral("not-the-password"));
    dialog->accept();
    // The password check answers later, and PAM commonly delays its reply to a wrong password,
    // hence the long limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->refusal().isEmpty(); }, 30000));
    // The request is still open while the prompt stays up, so the page has no outcome to report.
    // Closing the prompt is what ends it.
    EXPECT_TRUE(find<QLabel>("reportStatus")->text().isEmpty());
    dialog->reject();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return find<QLabel>("reportStatus")->text() ==
                   QStringLiteral("That wasn’t confirmed, so nothing was sent.");
        },
        15000))
        << find<QLabel>("reportStatus")->text().toStdString();
    // The status text alone would not prove that nothing was sent; the intake's own record does.
    EXPECT_TRUE(intake.requests().isEmpty());
}

// Nothing is recorded before open(), so there is nothing to copy or clear. Refresh stays enabled
// because entries may arrive later.
TEST_F(DiagnosticsTabRig, AnEmptyLogOffersOnlyRefresh) {
    open();
    EXPECT_TRUE(find<QLabel>("emptyLog")->isVisible());
    EXPECT_FALSE(find<QPushButton>("copyAllButton")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("clearButton")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("refreshButton")->isEnabled());
    const auto audit = pt::auditAccessibility(*tab);
    EXPECT_TRUE(audit.passed()) << audit.report();
    // These controls must be reachable by keyboard even with an empty log. The streamed name tells
    // which one is missing.
    for (const char* name :
         {"liveDebugStart", "refreshButton", "reportNote", "sendReportButton", "telemetrySwitch"})
        EXPECT_TRUE(audit.tabOrder.contains(find<QWidget>(name))) << name;
}

TEST_F(DiagnosticsTabRig, RowsAreDividedAndDottedByLevelAndCopyTakesTheWholeLog) {
    // The order fixes the rows that the pixel checks use: 0 is info, 1 warning and 2 error.
    fixture.log.info(QStringLiteral("ssh"), QStringLiteral("connected to box"));
    fixture.log.warning(QStringLiteral("ssh"), QStringLiteral("slow handshake"));
    fixture.log.error(QStringLiteral("ssh"), QStringLiteral("<b>refused</b>"));
    open();
    DiagnosticLogView& list = tab->logList();
    ASSERT_EQ(list.model()->rowCount(), 3);
    EXPECT_FALSE(find<QLabel>("emptyLog")->isVisible());
    // Markup in a message has to stay literal text, so the tags come back unchanged.
    EXPECT_EQ(list.model()->index(2, 0).data().toString(), "<b>refused</b>");
    const QImage drawn = list.viewport()->grab().toImage();
    // Reads a pixel at an offset from a row's top left corner. Row frames and the grabbed picture
    // share the viewport's coordinates, which match pixel for pixel at a device pixel ratio of 1.
    const auto at = [&](int row, int x, int y) {
        const QRect frame = list.visualRect(list.model()->index(row, 0));
        return drawn.pixelColor(frame.left() + x, frame.top() + y);
    };
    // Three pixels below the top of the dot, and sampled three pixels in from the left, which
    // lands inside the dot.
    const int dotCentre = DiagnosticRow::padding + DiagnosticRow::dotTop + 3;
    const QColor info = at(0, 3, dotCentre);
    // Grey means that red and blue nearly agree: 140 and 148 pass, while the warning orange, 255
    // against 0, would fail.
    EXPECT_LE(qAbs(info.red() - info.blue()), 12) << "grey: " << info.name().toStdString();
    EXPECT_TRUE(pt::closeColour(at(1, 3, dotCentre), QColor(255, 149, 0), 12));
    EXPECT_TRUE(pt::closeColour(at(2, 3, dotCentre), QColor(255, 59, 48), 12));
    // A divider closes every row but the last.
    const auto ruled = [&](int row) {
        const int bottom = list.visualRect(list.model()->index(row, 0)).height() - 1;
        return at(row, 40, bottom) != at(row, 40, bottom - 2);
    };
    EXPECT_TRUE(ruled(0));
    EXPECT_TRUE(ruled(1));
    EXPECT_FALSE(ruled(2));
    pt::keepScreenshot(tab->grab().toImage(), "diagnostics-tab");

    // Recorded after the tab came into view: not listed, but copied.
    fixture.log.info(QStringLiteral("ssh"), QStringLiteral("later entry"));
    auto* const copy = find<QPushButton>("copyAllButton");
    copy->click();
    EXPECT_TRUE(QApplication::clipboard()->text().contains("later entry"));
    EXPECT_TRUE(QApplication::clipboard()->text().contains("slow handshake"));
    // Read straight after the click, before the 150 ms of copiedFor run out; the next line waits
    // for the label to change back.
    EXPECT_EQ(copy->text(), "Copied!");
    EXPECT_TRUE(QTest::qWaitFor([&] { return copy->text() == QStringLiteral("Copy all"); }));
    // Copying read the log itself and left the list as it was, so the later entry is still not a
    // row.
    EXPECT_EQ(list.model()->rowCount(), 3);

    // Clearing updates the page by itself, without a refresh: the empty label takes the list's
    // place and copying is disabled.
    find<QPushButton>("clearButton")->click();
    EXPECT_TRUE(find<QLabel>("emptyLog")->isVisible());
    EXPECT_FALSE(list.isVisible());
    EXPECT_FALSE(copy->isEnabled());
}

// Presses the mouse where a user would, through the window, so the click lands on whatever is
// on top there.
void diagnosticsTabClickThroughWindow(QWidget& control, std::optional<QPoint> at = {}) {
    QWidget* const window = control.window();
    // Without a given point the middle of the control is used. The point is mapped to window
    // coordinates because both the check and the click work on the window.
    const QPoint point = control.mapTo(window, at.value_or(control.rect().center()));
    // childAt() returns the topmost child at the point, so a control that is covered or scrolled
    // away fails here. A failed ASSERT leaves this helper, but the calling test goes on.
    ASSERT_EQ(window->childAt(point), &control) << "covered or out of sight";
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point);
}

// A full log lays its rows out at their full height, one page scroll holds them all, the
// controls take clicks, and the keys move through the rows and copy them.
TEST_F(DiagnosticsTabRig, AFullLogKeepsEveryRowAtItsHeightAndTheControlsAtHand) {
    // The number is padded to three places, 7 as "  7" and 599 as "599", so all messages have the
    // same length and their rows should come out equally high.
    const auto message = [](int i) {
        return QStringLiteral("connection attempt %1 to build-box failed: timed out").arg(i, 3);
    };
    fixture.log.warning(QStringLiteral("connection"), message(0));
    open();
    DiagnosticLogView& list = tab->logList();
    // The height of a lone row is the yardstick for the full list below.
    const int single = list.visualRect(list.model()->index(0, 0)).height();
    ASSERT_GT(single, 2 * QFontMetrics(list.font()).height());

    // Together with entry 0 this records 600 entries. The log keeps 500, so the oldest 100 drop
    // out.
    for (int i = 1; i < 600; ++i)
        fixture.log.info(QStringLiteral("connection"), message(i));
    diagnosticsTabClickThroughWindow(*find<QPushButton>("refreshButton"));
    const int rows = list.model()->rowCount();
    ASSERT_EQ(rows, 500) << "the log keeps its latest 500";
    for (int row = 0; row < rows; ++row) {
        const QRect frame = list.visualRect(list.model()->index(row, 0));
        ASSERT_EQ(frame.height(), single) << "row " << row;
        // Row 499 has to start at 499 * single, so one row laid out at a wrong height would shift
        // those below it and be caught.
        ASSERT_EQ(frame.top(), row * single) << "row " << row;
    }
    // The page gives the list the height of its rows, so it never scrolls inside.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.height() == rows * single; }))
        << list.height() << " for " << rows * single;
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 0);
    EXPECT_LE(tab->widget()->width(), tab->viewport()->width());

    auto* const toggle = find<QCheckBox>("telemetrySwitch");
    // The click helper fails on a control that is scrolled out of view, so the page is moved
    // first.
    tab->ensureWidgetVisible(toggle);
    diagnosticsTabClickThroughWindow(*toggle);
    EXPECT_FALSE(reporter->isEnabled());
    diagnosticsTabClickThroughWindow(*find<QPushButton>("copyAllButton"));
    // 500 entries joined by line breaks contain 499 of them, so there is none after the last
    // entry.
    EXPECT_EQ(QApplication::clipboard()->text().count(QLatin1Char('\n')), 499);

    // A real wheel turn over the rows scrolls the page.
    QScrollBar* const page = tab->verticalScrollBar();
    // Brings the top of the list into view, so the pointer lands on rows and the page still has
    // room to scroll down.
    tab->ensureVisible(0, list.mapTo(tab->widget(), QPoint()).y() + 10, 0, 10);
    const int before = page->value();
    const QPoint overRows = list.viewport()->mapToGlobal(QPoint(40, 10));
    // xdotool moves the actual pointer, so it needs screen coordinates; button 5 is a wheel step
    // down in X11. Exit code 0 says that the command ran, and the wait below checks its effect.
    EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("mousemove"), QString::number(overRows.x()),
                                 QString::number(overRows.y()), QStringLiteral("click"),
                                 QStringLiteral("5")}),
              0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->value() > before; }));

    // End goes to the last row and the page follows it; a click selects, Shift+Up extends and
    // Ctrl+C copies the selected entries in the log's line format, oldest first.
    const auto inSight = [&](int row) {
        const QRect frame = list.visualRect(list.model()->index(row, 0));
        return tab->viewport()->rect().contains(
            QRect(list.viewport()->mapTo(tab->viewport(), frame.topLeft()), frame.size()));
    };
    tab->activateWindow();
    // Keyboard focus needs an active window, so the test stops here if the window does not become
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(tab.get()));
    list.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(list.currentIndex().row(), 0);
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.currentIndex().row(), rows - 1);
    EXPECT_TRUE(inSight(rows - 1));
    QTest::keyClick(&list, Qt::Key_Home);
    EXPECT_TRUE(inSight(0));
    // Seeing the first row but not the last proves that the page moved back, and not that
    // everything fits at once.
    EXPECT_FALSE(inSight(rows - 1));
    // The last row must be on screen again before it is clicked, or the helper's check would fail.
    QTest::keyClick(&list, Qt::Key_End);
    diagnosticsTabClickThroughWindow(*list.viewport(),
                                     list.visualRect(list.model()->index(rows - 1, 0)).center());
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 1);
    QTest::keyClick(&list, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&list, QKeySequence(QKeySequence::Copy)[0].key(),
                    QKeySequence(QKeySequence::Copy)[0].keyboardModifiers());
    // With 500 rows the expected pair is entries 498 and 499. The selection grew upwards from 499,
    // yet the copy must follow the log's order.
    const QList<DiagnosticEntry> shown = tab->entries();
    EXPECT_EQ(QApplication::clipboard()->text(), DiagnosticLog::formattedLine(shown[rows - 2]) +
                                                     QLatin1Char('\n') +
                                                     DiagnosticLog::formattedLine(shown[rows - 1]));
    pt::keepScreenshot(tab->grab().toImage(), "diagnostics-tab-full-log");

    const auto audit = pt::auditAccessibility(*tab);
    EXPECT_TRUE(audit.passed()) << audit.report();
    EXPECT_TRUE(audit.tabOrder.contains(&list));
}

// A message with a long unbroken word (a path, a key) wraps within the window: the page never
// grows wider than its window, so every button stays where a click reaches it.
TEST_F(DiagnosticsTabRig, ALongWordKeepsThePageWithinItsWindow) {
    fixture.log.info(QStringLiteral("connection"), QStringLiteral("short entry"));
    fixture.log.error(QStringLiteral("connection"), QStringLiteral("key ") + QString(180, 'x'));
    open();
    // open() makes the page 600 by 900; this is the size that the settings window starts from.
    tab->resize(SettingsView::baseSize);
    // A new width changes how rows wrap, and new row heights can ask for another layout. Several
    // rounds let this settle before anything is measured.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    EXPECT_LE(tab->widget()->width(), tab->viewport()->width());
    auto* const clear = find<QPushButton>("clearButton");
    const QRect clearFrame(clear->mapTo(tab->viewport(), QPoint(0, 0)), clear->size());
    EXPECT_TRUE(tab->viewport()->rect().contains(clearFrame));
    // The long word wraps onto further lines of its row instead (180 characters: three lines).
    DiagnosticLogView& list = tab->logList();
    const int shortRow = list.visualRect(list.model()->index(0, 0)).height();
    // The long row must be more than one and a half times as high as the short one: above 60 if
    // the short row is 40.
    EXPECT_GT(list.visualRect(list.model()->index(1, 0)).height(), shortRow * 3 / 2);
    tab->ensureWidgetVisible(&list);
    pt::keepScreenshot(tab->grab().toImage(), "diagnostics-tab-long-word");

    fixture.log.info(QStringLiteral("connection"), QStringLiteral("after"));
    QTest::mouseClick(find<QPushButton>("refreshButton"), Qt::LeftButton);
    // last() may not be called on an empty list, so the test stops here if there are no entries.
    ASSERT_FALSE(tab->entries().isEmpty());
    EXPECT_EQ(tab->entries().last().message, "after");
}

TEST_F(DiagnosticsTabRig, TheSwitchShowsAndDrivesTheReporter) {
    // Turned off before the page is built, so the switch has to take its first state from the
    // reporter.
    reporter->setEnabled(false);
    open();
    auto* const toggle = find<QCheckBox>("telemetrySwitch");
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(reporter->isEnabled());
    toggle->click();
    EXPECT_TRUE(reporter->isEnabled());
    toggle->click();
    EXPECT_FALSE(reporter->isEnabled());
}

// As root the prompt could never pass and protects nothing: the report goes without it, and
// neither it nor Live Debug promises a password prompt.
TEST_F(DiagnosticsTabRig, RunningAsRootSendsWithoutAskingAndSaysSo) {
    // The rig's constructor has already made a model with the earlier user id, so a second one is
    // made from the changed dependency before open() uses it.
    fixture.dependencies.effectiveUserId = 0;
    model = &fixture.make();
    open();
    EXPECT_EQ(find<QPushButton>("liveDebugStart")->text(), "Start Live Debug");
    for (const QLabel* const label : tab->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("with your password")) << label->text().toStdString();
    find<QPushButton>("sendReportButton")->click();
    auto* const status = find<QLabel>("reportStatus");
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith("Sent. Reference: "); }))
        << status->text().toStdString();
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(intake.requests().size(), 1);
    // Comparing whole lists also shows that this is the single message logged under that name.
    EXPECT_EQ(pt::logMessages(fixture.log, QStringLiteral("owner-auth")),
              QStringList{"Sending the diagnostics report without asking: Pelicarte runs as root, "
                          "which can read every stored secret anyway"});
}

TEST_F(DiagnosticsTabRig, SendingAsksTheOwnerFirstAndShowsTheReference) {
    open();
    auto* const send = find<QPushButton>("sendReportButton");
    auto* const status = find<QLabel>("reportStatus");
    send->click();
    // With the prompt reached and no answer given, the request hangs here, which gives time to
    // check the busy state. The disabled button keeps a second report from being started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts == 1; }));
    EXPECT_EQ(send->text(), "Sending…");
    EXPECT_FALSE(send->isEnabled());
    EXPECT_TRUE(find<QProgressBar>("reportSpinner")->isVisible());
    answer = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return send->isEnabled(); }));
    EXPECT_EQ(status->text(), "That wasn’t confirmed, so nothing was sent.");
    EXPECT_TRUE(intake.requests().isEmpty());

    // A note of blanks counts as no note: the description sent must still start with the standard
    // text, as checked below.
    find<QLineEdit>("reportNote")->setText(QStringLiteral("  "));
    send->click();
    answer = true;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return status->text() ==
               QStringLiteral("Sent. Reference: R1 — give this to whoever’s helping you.");
    })) << status->text().toStdString();
    EXPECT_TRUE(status->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(send->text(), "Send to Norvanta");
    // One request in total, since the refused attempt sent none. The ASSERT also protects the
    // index below.
    ASSERT_EQ(intake.requests().size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(intake.requests()[0].body).object();
    EXPECT_TRUE(body.value("problem_description")
                    .toString()
                    .startsWith("Pelicarte diagnostics report from "));
    pt::keepScreenshot(tab->grab().toImage(), "diagnostics-tab-sent");

    // The next reply is a 404 with an HTML body. The page should report the status number and
    // leave the body out.
    intake.script({fakes::HttpReply{404, {}, "<html>nope</html>"}});
    send->click();
    // Needed again because the earlier answer was used up; without it the prompt would wait until
    // qWaitFor gives up.
    answer = true;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return status->text() ==
               QStringLiteral("Couldn't send the report — the server returned status 404.");
    })) << status->text().toStdString();
}

} // namespace diagnostics_tab_gui_test
