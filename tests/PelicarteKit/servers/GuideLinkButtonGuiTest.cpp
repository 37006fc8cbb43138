/*
 * Clicks a real help-link button in a shown window and checks the message box that appears when no
 * browser takes the guide. One test gives the button a recording fake whose answer can be
 * switched; the other leaves it the default links and puts a scripted xdg-open first on PATH, so
 * the desktop's route runs. Both find the box with one probe over the top-level widgets and wait
 * on it to come and to go. Both also start with a refused page, close the box, then repeat the
 * click with an accepted one, which must bring up no box.
 */
#include "PelicarteKit/servers/views/GuideLinkButton.h"
#include "PelicarteKit/ui/HelpLinks.h"
#include "PelicarteKit/ui/RecordingHelpLinks.h"

#include "support/AccessibilityAudit.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The visibility test matters because a closed box can live on until it is deleted, yet must count
// as gone. The waits below read null as "no box is showing".
QMessageBox* notOpenedMessage() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("helpLinkNotOpened") && widget->isVisible())
            return qobject_cast<QMessageBox*>(widget);
    return nullptr;
}

// With no web browser to take the guide, the click says so and gives the address to copy.
TEST(GuideLinkButton, WithoutABrowserTheGuideAddressIsShownToCopy) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Pelicarte"));
    auto* const layout = new QVBoxLayout(&window);
    const auto browser = std::make_shared<testing::RecordingHelpLinks>();
    browser->takes = false;
    auto* const link = new GuideLinkButton(&window, browser);
    layout->addWidget(link);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Space presses the focused button, so this also covers reaching the link without a mouse.
    link->setFocus();
    QTest::keyClick(link, Qt::Key_Space);
    ASSERT_EQ(browser->opened, QList<QUrl>{HelpLinks::gettingStarted()});
    QMessageBox* message = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (message = notOpenedMessage()) != nullptr; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(message));
    EXPECT_EQ(message->text(), "Pelicarte couldn't open a web browser to show this page.");
    EXPECT_TRUE(message->informativeText().contains(HelpLinks::gettingStarted().toString()))
        << message->informativeText().toStdString();
    // Saving a pixmap does not create missing folders, hence mkpath first. No expectation rests on
    // the picture.
    QDir().mkpath(QStringLiteral(PELICARTE_SCREENSHOT_DIR));
    message->grab().save(QStringLiteral(PELICARTE_SCREENSHOT_DIR "/guide-not-opened.png"));
    const testing::AccessibilityAudit audit = testing::auditAccessibility(*message);
    EXPECT_TRUE(audit.passed()) << audit.report();

    // With another text put in first, the comparison below can pass only if the click wrote the
    // address.
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    message->findChild<QPushButton*>(QStringLiteral("copyHelpAddress"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), HelpLinks::gettingStarted().toString());
    EXPECT_TRUE(QTest::qWaitFor([] { return notOpenedMessage() == nullptr; }));

    // A browser that takes the page leaves nothing to say.
    browser->takes = true;
    link->click();
    EXPECT_EQ(browser->opened.size(), 2);
    // An absence is true from the start and can't be polled for, so a short pause gives a box the
    // time to appear.
    QTest::qWait(50);
    EXPECT_EQ(notOpenedMessage(), nullptr);
}

// The desktop's opener says when no browser took the page (xdg-open exits 3 then), and the click
// says so too; an opener that finds a browser leaves nothing to say.
TEST(GuideLinkButton, TheDesktopsOpenerFindingNoBrowserShowsTheAddress) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString opened = bin.filePath(QStringLiteral("opened"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // Appends its argument as one line to "opened" and exits with the number in "status", both
    // beside the script, so the answer can change between clicks without rewriting it.
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n"
                 "exit \"$(cat \"$(dirname \"$0\")/status\")\"\n");
    // Closing flushes the text and ends the write access; Linux refuses to run a file that is
    // still open for writing.
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto answer = [&](const char* status) {
        QFile file(bin.filePath(QStringLiteral("status")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(status);
    };
    const QByteArray path = qgetenv("PATH");
    // A failed ASSERT returns early, and the environment is shared by the whole process, so the
    // old PATH is put back on scope exit.
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    // The first match on PATH wins, so the script hides an installed xdg-open. The old entries
    // stay because the script itself needs cat and dirname.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Pelicarte"));
    auto* const layout = new QVBoxLayout(&window);
    auto* const link = new GuideLinkButton(&window);
    layout->addWidget(link);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    answer("3");
    link->click();
    QMessageBox* message = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (message = notOpenedMessage()) != nullptr; }));
    EXPECT_TRUE(message->informativeText().contains(HelpLinks::gettingStarted().toString()));
    message->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return notOpenedMessage() == nullptr; }));

    answer("0");
    link->click();
    const auto offers = [&] {
        QFile file(opened);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };
    // One line per run: the refused click left the first, this click adds the second. The line is
    // written before the script exits, so the pause below also covers the time until its status is
    // read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return offers() == 2; }));
    QTest::qWait(50);
    EXPECT_EQ(notOpenedMessage(), nullptr);
    QFile file(opened);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readLine().trimmed(), HelpLinks::gettingStarted().toEncoded());
}

} // namespace
} // namespace pelicarte
