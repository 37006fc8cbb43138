#include "PelicarteKit/screens/workspaces/WorkspaceItemsModel.h"

#include "support/ListModelWatch.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

const QUuid server = QUuid::createUuid();

WorkspaceItem filed(const char* name, std::optional<QString> socket = std::nullopt) {
    WorkspaceItem item;
    item.id = QUuid::createUuid();
    item.serverId = server;
    item.tmuxSessionName = QString::fromLatin1(name);
    item.socketName = std::move(socket);
    return item;
}

SessionStateKey key(const char* name, std::optional<QString> socket = std::nullopt) {
    return {server, QString::fromLatin1(name), std::move(socket)};
}

QStringList names(const WorkspaceItemsModel& model) {
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.data(model.index(row), Qt::DisplayRole).toString();
    return shown;
}

// A new list is told as the rows that came, went or moved (the first as one insert), and a change
// of each row whose item changed or whose session was sampled under any spelling of its socket;
// then once as in step.
TEST(WorkspaceItemsModel, TellsEachNewListAsTheRowsThatChanged) {
    const WorkspaceItem a = filed("a");
    const WorkspaceItem b = filed("b");
    const WorkspaceItem c = filed("c", QStringLiteral("work"));
    const WorkspaceItem d = filed("d");
    WorkspaceItem retitled = b;
    retitled.cachedTitle = QStringLiteral("Build");
    struct Case {
        const char* what;
        QList<WorkspaceItem> next;
        WorkspaceItemsModel::Reread reread;
        std::string told;
    };
    using Keys = QSet<SessionStateKey>;
    const QList<Case> cases{
        {"the same list", {a, b, c}, Keys{}, ""},
        {"every row read again", {a, b, c}, std::nullopt, "change 0-2 item"},
        {"a sampled session", {a, b, c}, Keys{key("b")}, "change 1 item"},
        {"its own socket", {a, b, c}, Keys{key("c", QStringLiteral("work"))}, "change 2 item"},
        {"no socket", {a, b, c}, Keys{key("c")}, "change 2 item"},
        {"another socket", {a, b, c}, Keys{key("c", QStringLiteral("other"))}, ""},
        {"a socket it is not on", {a, b, c}, Keys{key("a", QStringLiteral("work"))}, ""},
        {"a session not filed", {a, b, c}, Keys{key("z")}, ""},
        {"a new title", {a, retitled, c}, Keys{}, "change 1 item"},
        {"one gone, one new, one moved",
         {c, a, d},
         Keys{key("a")},
         "remove 1; move 1 to 0; insert 2; change 1 item"},
        {"all gone", {}, std::nullopt, "remove 0-2"},
    };
    {
        SCOPED_TRACE("the first list");
        WorkspaceItemsModel model;
        testing::ListModelWatch watch(model);
        model.setItems({a, b, c}, Keys{});
        EXPECT_EQ(watch.take(), "insert 0-2");
    }
    for (const Case& change : cases) {
        SCOPED_TRACE(change.what);
        WorkspaceItemsModel model;
        model.setItems({a, b, c}, std::nullopt);
        int synced = 0;
        QObject::connect(&model, &WorkspaceItemsModel::synced, [&synced] { ++synced; });
        testing::ListModelWatch watch(model);
        model.setItems(change.next, change.reread);
        EXPECT_EQ(watch.take(), change.told);
        EXPECT_TRUE(watch.complaints().isEmpty()) << watch.complaints().join("\n").toStdString();
        EXPECT_EQ(synced, 1);
        EXPECT_EQ(model.items(), change.next);
        QStringList wanted;
        for (const WorkspaceItem& item : change.next)
            wanted << item.tmuxSessionName;
        EXPECT_EQ(names(model), wanted);
    }
}

} // namespace
} // namespace pelicarte
