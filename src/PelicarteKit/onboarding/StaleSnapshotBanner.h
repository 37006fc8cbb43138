#pragma once

#include <QDateTime>
#include <QWidget>

class QLabel;

namespace pelicarte {

// The notice that the sessions shown are a snapshot: "Showing a snapshot from <time> —
// reconnecting…", the time in the locale's short form without the date.
class StaleSnapshotBanner : public QWidget {
    Q_OBJECT

public:
    explicit StaleSnapshotBanner(QWidget* parent = nullptr);

    void setSince(const QDateTime& since);
    QString text() const;

private:
    QLabel* m_text;
};

} // namespace pelicarte
