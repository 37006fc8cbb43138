/*
 * Feeds a list model an old and then a new list of sessions and checks which row signals it sends
 * and which rows it ends with. Each case starts from the same three rows a, b and c on one random
 * server, with a fresh model. The signals are logged as short text lines, so one string comparison
 * covers their kind, their rows and their order.
 */
#include "PelicarteKit/screens/groups/GroupEntriesModel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

const QUuid server = QUuid::createUuid();

SessionRef entry(const char* name, std::optional<AwaitingState> state = std::nullopt) {
    return {server, QString::fromLatin1(name), std::nullopt, state, std::nullopt};
}

// The model's signals, one line each: "insert 1", "remove 0", "move 2 to 0", "change 1".
QStringList* logSignals(GroupEntriesModel& model) {
    // The log is freed only when the model is destroyed, so a caller may read it for as long as
    // the model lives and must not delete it.
    auto* const lines = new QStringList;
    QObject::connect(
        &model, &QAbstractItemModel::rowsInserted, &model,
        [lines](const QModelIndex&, int first) { *lines << QString("insert %1").arg(first); });
    QObject::connect(
        &model, &QAbstractItemModel::rowsRemoved, &model,
        [lines](const QModelIndex&, int first) { *lines << QString("remove %1").arg(first); });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model,
                     [lines](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                         *lines << QString("move %1 to %2").arg(from).arg(to);
                     });
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged, &model,
        [lines](const QModelIndex& top) { *lines << QString("change %1").arg(top.row()); });
    QObject::connect(&model, &QObject::destroyed, [lines] { delete lines; });
    return lines;
}

// A new list is told as the rows that came, went or moved, and a change of each row whose entry
// changed or whose session is to be read again; each session shows once.
TEST(GroupEntriesModel, TellsEachNewListAsTheRowsThatChanged) {
    struct Case {
        const char* what;
        QList<SessionRef> next;
        GroupEntriesModel::Reread reread;
        QStringList lines;
    };
    const QSet<SessionStateKey> bSampled{{server, "b", std::nullopt}};
    // The third field says which unchanged rows are read again: an empty set means none and
    // nullopt means every row. In the mixed case the steps act on the list as it then stands: a b
    // c loses row 1 and is a c, moving row 1 to 0 gives c a, and d goes in at row 2.
    const QList<Case> cases{
        {"the same list", {entry("a"), entry("b"), entry("c")}, QSet<SessionStateKey>{}, {}},
        {"a sampled session", {entry("a"), entry("b"), entry("c")}, bSampled, {"change 1"}},
        {"every row read again",
         {entry("a"), entry("b"), entry("c")},
         std::nullopt,
         {"change 0", "change 1", "change 2"}},
        {"a new state",
         {entry("a"), entry("b", AwaitingState::agentReady), entry("c")},
         QSet<SessionStateKey>{},
         {"change 1"}},
        {"one gone, one new, one moved",
         {entry("c"), entry("a"), entry("d")},
         QSet<SessionStateKey>{},
         {"remove 1", "move 1 to 0", "insert 2"}},
        {"a session twice",
         {entry("a"), entry("b"), entry("a"), entry("c")},
         QSet<SessionStateKey>{},
         {}},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.what);
        GroupEntriesModel model;
        model.setEntries({entry("a"), entry("b"), entry("c")}, std::nullopt);
        // The tester and the log attach after the first fill, so they see only the update under
        // test. In Fatal mode an inconsistent signal sequence aborts the run.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        const QStringList* const lines = logSignals(model);
        model.setEntries(change.next, change.reread);
        EXPECT_EQ(lines->join("; ").toStdString(), change.lines.join("; ").toStdString());
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names << model.data(model.index(row), Qt::DisplayRole).toString();
        // The expected names keep the first place of each session, so a b a c becomes a b c.
        QStringList wanted;
        for (const SessionRef& ref : change.next)
            if (!wanted.contains(ref.sessionName))
                wanted << ref.sessionName;
        EXPECT_EQ(names, wanted);
        EXPECT_EQ(model.entries().size(), wanted.size());
    }
}

} // namespace
