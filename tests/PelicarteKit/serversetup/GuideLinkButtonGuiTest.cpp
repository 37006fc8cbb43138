/*
 * Checks the guide link when no browser takes the address, with a callback in place of the opener.
 * The callback notes each address and returns a local flag, so the test flips the flag between two
 * clicks on the same button. The first click must bring up a message with the address and a way to
 * copy it, the second none.
 */
#include "PelicarteKit/serversetup/GuideLinkButton.h"

#include "support/AccessibilityAudit.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// A closed box may exist for a while before it is deleted, so the name alone is not enough; null
// means that none is showing.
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
    bool browserTakes = false;
    QList<QUrl> offered;
    // Both locals are captured by reference, so the button sees a later change of browserTakes.
    auto* const link = new GuideLinkButton(&window, [&](const QUrl& url) {
        offered.append(url);
        return browserTakes;
    });
    layout->addWidget(link);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    link->setFocus();
    QTest::keyClick(link, Qt::Key_Space);
    ASSERT_EQ(offered, QList<QUrl>{HelpLinks::gettingStarted()});
    QMessageBox* message = nullptr;
    // The condition stores the pointer it finds, so the checks below use the box from the
    // successful poll.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (message = notOpenedMessage()) != nullptr; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(message));
    EXPECT_EQ(message->text(), "Pelicarte couldn't open a web browser to show this page.");
    EXPECT_TRUE(message->informativeText().contains(HelpLinks::gettingStarted().toString()))
        << message->informativeText().toStdString();
    QDir().mkpath(QStringLiteral(PELICARTE_SCREENSHOT_DIR));
    message->grab().save(QStringLiteral(PELICARTE_SCREENSHOT_DIR "/guide-not-opened.png"));
    const testing::AccessibilityAudit audit = testing::auditAccessibility(*message);
    EXPECT_TRUE(audit.passed()) << audit.report();

    // Some other text goes in first, so a match below proves that the click did the copying.
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    message->findChild<QPushButton*>(QStringLiteral("copyHelpAddress"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), HelpLinks::gettingStarted().toString());
    EXPECT_TRUE(QTest::qWaitFor([] { return notOpenedMessage() == nullptr; }));

    // A browser that takes the page leaves nothing to say.
    browserTakes = true;
    link->click();
    EXPECT_EQ(offered.size(), 2);
    // Polling for an absence would succeed at once; the pause gives an unwanted box time to show.
    QTest::qWait(50);
    EXPECT_EQ(notOpenedMessage(), nullptr);
}

} // namespace
} // namespace pelicarte
