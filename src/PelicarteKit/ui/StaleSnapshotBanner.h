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

    // The sentence for a snapshot taken at since: the time of day only, never the date.
    static QString message(const QDateTime& since);
    // The time of since in the locale's short form, without a date.
    static QString shortTime(const QDateTime& since);
    // The mark of a row whose state is from that snapshot: "(as of <time>)".
    static QString asOf(const QDateTime& since);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text;
};

} // namespace pelicarte
