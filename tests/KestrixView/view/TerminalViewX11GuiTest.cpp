#include "Kestrix/view/TerminalView.h"
#include "OutboundRecorder.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using Events = std::vector<std::string>;

bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

TEST(TerminalViewX11Test, RealKeyEventsReachTheHost) {
    testing::OutboundRecorder host;
    TerminalView view;
    view.setTerminalDelegate(&host);
    view.QWidget::resize(640, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QString window = QString::number(view.winId());
    ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.hasFocus(); }, 5000));
    host.clear();

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Left")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.events.empty(); }, 5000));
    EXPECT_EQ(host.events, Events{"\x1b[1;5D"});
    host.clear();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+x")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.events.size() >= 2; }, 5000));
    EXPECT_EQ(host.events, (Events{"\x1b", "x"}));
}

TEST(TerminalViewX11Test, CopyInOneProcessPastesInAnother) {
    // Another process owns the X11 clipboard, so the paste below really crosses the server.
    QProcess owner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("KESTRIX_SYNC_DEBUG"));
    owner.setProcessEnvironment(environment);
    owner.start(QStringLiteral(KESTRIX_VIEW_PROBE), {QStringLiteral("round trip")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.canReadLine(); }, 10000));
    EXPECT_EQ(owner.readLine().trimmed(), "copied");

    testing::OutboundRecorder host;
    TerminalView view;
    view.setTerminalDelegate(&host);
    view.paste();
    EXPECT_EQ(host.events, Events{"round trip"});
    owner.kill();
    owner.waitForFinished(5000);
}

} // namespace
} // namespace kestrix
