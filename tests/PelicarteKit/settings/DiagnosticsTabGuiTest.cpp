/*
 * Runs the diagnostics tab in a real window against a fixture model, a telemetry reporter with a
 * stub uploader and a local problem report intake. Reports pass through the real uploader and
 * network manager to the intake, whose recorded requests show whether anything was sent. The rig
 * builds the model and reporter first; a test then records log entries and calls open(), since the
 * tab lists what the log held when it came into view. The owner's consent comes from a coroutine
 * the test answers, or from the real password dialog, answered by a timer.
 */
#include "PelicarteKit/account/OwnerPasswordDialog.h"
#include "PelicarteKit/model/AppModelFixture.h"
#include "PelicarteKit/onboarding/OnboardingScreenshots.h"
#include "PelicarteKit/settings/DiagnosticRow.h"
#include "PelicarteKit/settings/DiagnosticsTab.h"
#include "PelicarteKit/settings/SettingsView.h"
#include "PelicarteKit/support/DiagnosticsUploader.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/telemetry/TelemetryReporter.h"

#include "fakes/FakeProblemReportIntake.h"
#include "support/AccessibilityAudit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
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

// Owns everything the tab works with; a test calls open() before find() or count(), which search
// inside the tab.
class DiagnosticsTabRig : public ::testing::Test {
protected:
    DiagnosticsTabRig() {
        // Set before make() creates the model, and pointed at the intake's URL, so a report takes
        // the real upload path but ends at the fake.
        fixture.dependencies.problemReportUpload = [this](ProblemReport report) {
            return DiagnosticsUploader::upload(std::move(report), network, intake.url());
        };
        model = &fixture.make();
        TelemetryReporter::Options options;
        // The settings and the spool file live in the temporary folder, so flipping the telemetry
        // switch leaves the user's own settings alone.
        options.defaults =
            std::make_shared<QSettings>(folder.filePath("telemetry.ini"), QSettings::IniFormat);
        options.spoolFileURL = folder.filePath("spool.json");
        // Reports success at once without sending, so no telemetry leaves the test.
        options.uploader = [](QByteArray) -> QCoro::Task<TelemetryUploadOutcome> {
            co_return TelemetryUploadOutcome::delivered;
        };
        options.logFileProvider = [] { return std::optional<QString>(); };
        options.logDirectoryProvider = [] { return std::optional<QString>(); };
        options.savedIdentitiesProvider = [] { return QList<TelemetryReporter::SavedIdentity>(); };
        options.log = &fixture.log;
        reporter = std::make_unique<TelemetryReporter>(options);
    }

    // Entries meant to appear as rows must be recorded before this call. With realOwnerPrompt the
    // authorize hook keeps its default, which brings up the password dialog.
    DiagnosticsTab& open(bool realOwnerPrompt = false) {
        DiagnosticsTab::Environment environment;
        environment.log = &fixture.log;
        environment.telemetry = reporter.get();
        // Shortens the time "Copied!" stays on the button, so a test can wait for the label to
        // change back.
        environment.copiedFor = 150ms;
        if (!realOwnerPrompt)
            environment.authorize = [this](QString) -> QCoro::Task<bool> {
                ++prompts;
                // Waits in 5 ms sleeps that let the event loop run, so the test can look at the
                // tab in its sending state before it sets an answer.
                while (!answer)
                    co_await QCoro::sleepFor(5ms);
                // Takes the answer and clears it, so one answer serves one prompt: after a
                // refusal, the next send waits until the test sets a new value.
                co_return *std::exchange(answer, std::nullopt);
            };
        tab = std::make_unique<DiagnosticsTab>(*model, std::move(environment));
        tab->setWindowTitle(QStringLiteral("Diagnostics"));
        tab->resize(600, 900);
        tab->show();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method has to
        // return the tab.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
        return *tab;
    }
    // Gives null when the tab has no such child of type T; some tests use that to check that a
    // label is absent.
    template <typename T> T* find(const char* name) {
        return tab->findChild<T*>(QLatin1String(name));
    }
    int count(const char* name) { return int(tab->findChildren<QWidget*>(name).size()); }

    // The order matters: members are destroyed from the last to the first, so the tab goes before
    // the reporter, model fixture, network manager and intake it works with.
    QTemporaryDir folder;
    fakes::FakeProblemReportIntake intake;
    QNetworkAccessManager network;
    pt::AppModelFixture fixture;
    AppModel* model = nullptr;
    std::unique_ptr<TelemetryReporter> reporter;
    std::unique_ptr<DiagnosticsTab> tab;
    int prompts = 0;
    std::optional<bool> answer;
};

// Answers the real owner prompt (the PAM password dialog) once it is on screen.
void diagnosticsTabAnswerPrompt(std::function<void(OwnerPasswordDialog*)> answer) {
    // The dialog appears some time after the click, so a timer looks through the top-level windows
    // every 20 ms until a visible one turns up.
    auto* const poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<OwnerPasswordDialog*>(widget);
                dialog && dialog->isVisible()) {
                // A plain delete would destroy the running lambda together with the callback it is
                // about to call; deleteLater waits until control is back in the event loop.
                poll->deleteLater();
                answer(dialog);
                return;
            }
    });
    poll->start(20);
}

TEST_F(DiagnosticsTabRig, AWrongPasswordInTheRealPromptSendsNothing) {
    open(true);
    QString shown;
    // Armed before the click, so the poll is already running when the dialog comes up. The label
    // texts are collected first, while the dialog is still open.
    diagnosticsTabAnswerPrompt([&](OwnerPasswordDialog* dialog) {
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            shown += label->text() + QLatin1Char('\n');
        dialog->findChild<QLineEdit*>()->setText(QStringLiteral("not-the-password"));
        dialog->accept();
    });
    find<QPushButton>("sendReportButton")->click();
    // PAM may delay its refusal of a wrong password by some seconds, so this waits up to 15 s
    // instead of the default 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(find<QLabel>("reportStatus")->text(),
                              QStringLiteral("That wasn’t confirmed, so nothing was sent."), 15000);
    EXPECT_TRUE(shown.contains("Authorize sending your Pelicarte diagnostics to Norvanta."))
        << shown.toStdString();
    // The intake would have recorded a request made in spite of the refusal.
    EXPECT_TRUE(intake.requests().isEmpty());
}

TEST_F(DiagnosticsTabRig, AnEmptyLogOffersOnlyRefresh) {
    open();
    EXPECT_TRUE(find<QLabel>("emptyLog")->isVisible());
    EXPECT_FALSE(find<QPushButton>("copyAllButton")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("clearButton")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("refreshButton")->isEnabled());
    const auto audit = pt::auditAccessibility(*tab);
    EXPECT_TRUE(audit.passed()) << audit.report();
    // Being free of faults is not enough: these five controls must also be among the stops that
    // Tab reaches.
    for (const char* name :
         {"liveDebugStart", "refreshButton", "reportNote", "sendReportButton", "telemetrySwitch"})
        EXPECT_TRUE(audit.tabOrder.contains(find<QWidget>(name))) << name;
}

TEST_F(DiagnosticsTabRig, RowsAreDividedAndDottedByLevelAndCopyTakesTheWholeLog) {
    // One entry per level, in the order the rows are checked below: rows[0] is info, rows[1] the
    // warning and rows[2] the error.
    fixture.log.info(QStringLiteral("ssh"), QStringLiteral("connected to box"));
    fixture.log.warning(QStringLiteral("ssh"), QStringLiteral("slow handshake"));
    fixture.log.error(QStringLiteral("ssh"), QStringLiteral("<b>refused</b>"));
    open();
    const auto rows = tab->findChildren<DiagnosticRow*>();
    ASSERT_EQ(rows.size(), 3);
    // Dividers stand between rows, not after the last one, so three rows have two.
    EXPECT_EQ(count("diagnosticDivider"), 2);
    EXPECT_FALSE(find<QLabel>("emptyLog"));
    // Reads a single pixel, 3 across and 8 down from the row's top left corner, which has to fall
    // inside the dot; moving or resizing the dot means changing these numbers.
    const auto dot = [](DiagnosticRow* row) { return row->grab().toImage().pixelColor(3, 8); };
    const QColor info = dot(rows[0]);
    // Grey is tested as red and blue lying within 12 of each other, which leaves its brightness
    // open.
    EXPECT_LE(qAbs(info.red() - info.blue()), 12) << "grey: " << info.name().toStdString();
    EXPECT_TRUE(pt::closeColour(dot(rows[1]), QColor(255, 149, 0), 12));
    EXPECT_TRUE(pt::closeColour(dot(rows[2]), QColor(255, 59, 48), 12));
    // QLabel guesses the format by default and would render "<b>refused</b>" as bold text; plain
    // text shows the message exactly as it was logged.
    EXPECT_EQ(rows[2]->findChild<QLabel*>("diagnosticMessage")->textFormat(), Qt::PlainText);
    pt::keepScreenshot(tab->grab().toImage(), "diagnostics-tab");

    // Recorded after the tab came into view: not listed, but copied.
    fixture.log.info(QStringLiteral("ssh"), QStringLiteral("later entry"));
    auto* const copy = find<QPushButton>("copyAllButton");
    copy->click();
    EXPECT_TRUE(QApplication::clipboard()->text().contains("later entry"));
    EXPECT_TRUE(QApplication::clipboard()->text().contains("slow handshake"));
    // Checked straight after the click, with no events run in between, since the label lasts just
    // 150 ms; the next line runs the event loop until it has changed back.
    EXPECT_EQ(copy->text(), "Copied!");
    QTRY_COMPARE(copy->text(), QStringLiteral("Copy all"));
    // Copying reads the log afresh but leaves the list alone, so the fourth entry still has no
    // row.
    EXPECT_EQ(tab->findChildren<DiagnosticRow*>().size(), 3);

    find<QPushButton>("clearButton")->click();
    EXPECT_TRUE(find<QLabel>("emptyLog"));
    EXPECT_FALSE(copy->isEnabled());
}

// A message with a long unbroken word (a path, a key) wraps within the window: the page never
// grows wider than its window, so every button stays where a click reaches it.
TEST_F(DiagnosticsTabRig, ALongWordKeepsThePageWithinItsWindow) {
    fixture.log.info(QStringLiteral("connection"), QStringLiteral("short entry"));
    // 180 letters with no space give word wrapping no place to break, so an ordinary wrapped label
    // would ask for the word's full width.
    fixture.log.error(QStringLiteral("connection"), QStringLiteral("key ") + QString(180, 'x'));
    open();
    tab->resize(SettingsView::baseSize);
    // The height of wrapped text depends on its width, so one layout pass can call for another;
    // three rounds let the sizes settle before they are measured.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    EXPECT_LE(tab->widget()->width(), tab->viewport()->width());
    auto* const clear = find<QPushButton>("clearButton");
    // The button's frame in viewport coordinates; all of it must lie inside, so a button partly
    // pushed past the edge fails as well.
    const QRect clearFrame(clear->mapTo(tab->viewport(), QPoint(0, 0)), clear->size());
    EXPECT_TRUE(tab->viewport()->rect().contains(clearFrame));
    pt::keepScreenshot(tab->grab().toImage(), "diagnostics-tab-long-word");

    fixture.log.info(QStringLiteral("connection"), QStringLiteral("after"));
    QTest::mouseClick(find<QPushButton>("refreshButton"), Qt::LeftButton);
    ASSERT_FALSE(tab->entries().isEmpty());
    // Refreshing reads the log again, so the entry recorded after open() is now the last one
    // listed.
    EXPECT_EQ(tab->entries().last().message, "after");
}

TEST_F(DiagnosticsTabRig, TheSwitchShowsAndDrivesTheReporter) {
    // Turned off before the tab opens, so the unchecked box must come from the reporter's state.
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

TEST_F(DiagnosticsTabRig, SendingAsksTheOwnerFirstAndShowsTheReference) {
    open();
    auto* const send = find<QPushButton>("sendReportButton");
    auto* const status = find<QLabel>("reportStatus");
    send->click();
    // The prompt runs in a coroutine, so its call is waited for; it then stays suspended, which
    // holds the sending state still for the checks below.
    QTRY_COMPARE(prompts, 1);
    EXPECT_EQ(send->text(), "Sending…");
    EXPECT_FALSE(send->isEnabled());
    EXPECT_TRUE(find<QProgressBar>("reportSpinner")->isVisible());
    answer = false;
    // The button comes back once the refusal has been handled, so the status text can be read from
    // here on.
    QTRY_VERIFY(send->isEnabled());
    EXPECT_EQ(status->text(), "That wasn’t confirmed, so nothing was sent.");
    EXPECT_TRUE(intake.requests().isEmpty());

    // A note of blanks counts as no note: the description sent must start with the generated text,
    // not with the spaces.
    find<QLineEdit>("reportNote")->setText(QStringLiteral("  "));
    send->click();
    // Set after the click, yet in time: the waiting coroutine finds it at its next 5 ms look.
    answer = true;
    QTRY_COMPARE(status->text(),
                 QStringLiteral("Sent. Reference: R1 — give this to whoever’s helping you."));
    EXPECT_TRUE(status->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(send->text(), "Send to Norvanta");
    // Exactly one request in all, since the refused attempt above reached no upload.
    ASSERT_EQ(intake.requests().size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(intake.requests()[0].body).object();
    EXPECT_TRUE(body.value("problem_description")
                    .toString()
                    .startsWith("Pelicarte diagnostics report from "));
    pt::keepScreenshot(tab->grab().toImage(), "diagnostics-tab-sent");

    // The next reply is an error with an HTML body; the status line must give the code 404 and
    // none of the markup.
    intake.script({fakes::HttpReply{404, {}, "<html>nope</html>"}});
    send->click();
    answer = true;
    QTRY_COMPARE(status->text(),
                 QStringLiteral("Couldn't send the report — the server returned status 404."));
}

} // namespace diagnostics_tab_gui_test
