#include "MainFrameRig.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/screens/sessions/SessionListView.h"
#include "PelicarteKit/screens/sidebar/WorkspaceSidebarRow.h"
#include "PelicarteKit/screens/sidebar/WorkspacesSection.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/WindowManagerSuite.h"
#include "support/model/ListedSessions.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using testing::FrameWindow;

// A main window under openbox whose detail column lists a server's sessions, beside the sidebar's
// workspaces; the pointer is the X server's, moved by xdotool.
class SessionListDragX11GuiTest : public testing::WindowManagerSuite {
protected:
    SessionListDragX11GuiTest() {
        box = rig.addServer("Box");
        alpha = workspace("Alpha", {});
        beta = workspace("Beta", {item("work")});
        rig.model.workspaceListService().replaceWorkspaces({alpha, beta});
        rig.model.workspaceListService().setActiveWorkspace(beta.id);
        TmuxSession work;
        work.name = QStringLiteral("work");
        work.createdAt = QDateTime::currentDateTimeUtc().addSecs(-600);
        pelicarte::testing::listSessions(rig.model.sessionDirectoryService(), {{box.id, {work}}});
    }

    WorkspaceItem item(const QString& name) const {
        WorkspaceItem filed;
        filed.id = QUuid::createUuid();
        filed.serverId = box.id;
        filed.tmuxSessionName = name;
        return filed;
    }

    static Workspace workspace(const QString& name, QList<WorkspaceItem> items) {
        Workspace made;
        made.id = QUuid::createUuid();
        made.name = name;
        made.items = std::move(items);
        return made;
    }

    QStringList filedIn() const {
        QStringList names;
        for (const Workspace& each : rig.model.workspaceList().workspacesContainingSession(
                 QStringLiteral("work"), box.id, std::nullopt))
            names << each.name;
        return names;
    }

    // Presses on from, moves past the drag distance and on to to, and lets go: one xdotool run
    // that goes on while this process runs the drag.
    static void dragWithThePointer(QPoint from, QPoint to, QProcess& pointer) {
        const auto at = [](QPoint point) {
            return QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync"),
                               QString::number(point.x()),  QString::number(point.y()),
                               QStringLiteral("sleep"),     QStringLiteral("0.3")};
        };
        QStringList steps = at(from);
        steps << QStringLiteral("mousedown") << QStringLiteral("1");
        steps << at(from + QPoint(30, 0)) << at((from + to) / 2) << at(to) << at(to + QPoint(3, 0));
        steps << QStringLiteral("mouseup") << QStringLiteral("1");
        pointer.start(QStringLiteral("xdotool"), steps);
        ASSERT_TRUE(pointer.waitForStarted(5000));
    }

    testing::MainFrameRig rig;
    Server box;
    Workspace alpha;
    Workspace beta;
};

// A row of the server's list carries its session as a move: dropped on a workspace of the
// sidebar, the session is filed there alone, and the list, which shows the active workspace,
// lets the row go once the drop is over.
TEST_F(SessionListDragX11GuiTest, ARowDroppedOnAWorkspaceIsFiledThere) {
    FrameWindow& a = rig.open();
    a.window->raise();
    a.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.window.get(), 20000));
    auto* const list = qobject_cast<SessionListView*>(a.detail().topView());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rows().size() == 1; }));
    WorkspaceSidebarRow* const target = a.root->sidebar()->workspacesSection().row(alpha.id);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return target->header()->isVisible(); }));
    EXPECT_EQ(filedIn(), QStringList{"Beta"});

    SessionRow* const row = list->rows().first();
    const QPoint from = row->mapToGlobal(QPoint(row->width() / 3, row->height() / 2));
    const QPoint to = target->header()->mapToGlobal(target->header()->rect().center());
    QSignalSpy opened(a.bus, &WindowEventBus::openSession);
    QProcess pointer;
    dragWithThePointer(from, to, pointer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return filedIn() == QStringList{"Alpha"}; }, 20000))
        << filedIn().join(",").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; }, 20000));
    // The drag is no click: nothing opened; the row went with the session's move.
    EXPECT_EQ(opened.count(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->rows().isEmpty(); }));
    EXPECT_TRUE(a.path().isEmpty());
}

} // namespace
} // namespace pelicarte
