/*
 * Turns each row or data signal of a list model into a short line of text and collects what Qt's
 * model tester complains about. The tester only warns, so its complaints arrive through the
 * process-wide message handler, which the constructor replaces and the destructor restores. That
 * handler is a static function with no object of its own, so it finds the watch's list through a
 * file-level pointer.
 */
#include "support/ListModelWatch.h"

#include <QAbstractItemModel>

namespace pelicarte::testing {

namespace {

// The complaints of the watch whose tester speaks now; one watch at a time.
QStringList* watchingComplaints = nullptr;

QString listModelWatchRange(int first, int last) {
    return first == last ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(last);
}

} // namespace

// The handler goes in before the tester, which checks the model as it is at once.
ListModelWatch::ListModelWatch(QAbstractItemModel& model)
    : m_previousHandler(listenTo(m_complaints)),
      m_tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning) {
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                     [this](const QModelIndex&, int first, int last) {
                         m_lines << "insert " + listModelWatchRange(first, last);
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                     [this](const QModelIndex&, int first, int last) {
                         m_lines << "remove " + listModelWatchRange(first, last);
                     });
    // The target row is counted as before the move: row 0 moved below row 1 reads "move 0 to 2".
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model,
                     [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                         m_lines << "move " + listModelWatchRange(first, last) + " to " +
                                        QString::number(to);
                     });
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged, &model,
        [this, &model](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
            // An empty role list, by which Qt means that any role may have changed, leaves no
            // names after the range.
            const QHash<int, QByteArray> names = model.roleNames();
            QStringList changed;
            for (const int role : roles)
                changed << QString::fromLatin1(names.value(role));
            m_lines << "change " + listModelWatchRange(top.row(), bottom.row()) + " " +
                           changed.join(",");
        });
}

ListModelWatch::~ListModelWatch() {
    qInstallMessageHandler(m_previousHandler);
    watchingComplaints = nullptr;
}

QtMessageHandler ListModelWatch::listenTo(QStringList& complaints) {
    watchingComplaints = &complaints;
    return qInstallMessageHandler(keepComplaint);
}

std::string ListModelWatch::take() {
    return std::exchange(m_lines, {}).join("; ").toStdString();
}

void ListModelWatch::keepComplaint(QtMsgType type, const QMessageLogContext&,
                                   const QString& message) {
    // Warnings and worse from anywhere in the process are kept, not just the tester's. Debug and
    // info messages are dropped, and nothing reaches the previous handler.
    if (type != QtDebugMsg && type != QtInfoMsg && watchingComplaints)
        watchingComplaints->append(message);
}

} // namespace pelicarte::testing
