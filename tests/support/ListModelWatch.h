#pragma once

#include <QAbstractItemModelTester>
#include <QStringList>

class QAbstractItemModel;

namespace pelicarte::testing {

// What a list model told its views while watched, one line per signal: "insert 1", "remove 0-1",
// "move 2 to 0", "change 1 status,peekText" (the changed roles by name). A model tester checks
// every signal meanwhile; its complaints are kept rather than printed.
class ListModelWatch {
public:
    explicit ListModelWatch(QAbstractItemModel& model);
    ~ListModelWatch();
    ListModelWatch(const ListModelWatch&) = delete;
    ListModelWatch& operator=(const ListModelWatch&) = delete;

    // The lines since the watch began or last took, joined by "; "; the log starts again.
    std::string take();
    const QStringList& complaints() const { return m_complaints; }

private:
    static QtMessageHandler listenTo(QStringList& complaints);
    static void keepComplaint(QtMsgType type, const QMessageLogContext& context,
                              const QString& message);

    QStringList m_lines;
    QStringList m_complaints;
    QtMessageHandler m_previousHandler;
    QAbstractItemModelTester m_tester;
};

} // namespace pelicarte::testing
