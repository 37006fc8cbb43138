#pragma once

#include <QListView>

#include <optional>
#include <utility>

namespace pelicarte {

class DiagnosticEntries;
class DiagnosticRow;

// The log's rows inside a scrolling settings page: the list is as tall as its rows, so the page
// scrolls once, and only the rows in sight are drawn. Rows are selected with the mouse or the
// keyboard; Copy (Ctrl+C or the context menu) puts the selected entries on the clipboard in the
// log's own line format.
class DiagnosticLogView final : public QListView {
    Q_OBJECT

public:
    explicit DiagnosticLogView(DiagnosticEntries& entries, QWidget* parent = nullptr);

    // The selected entries, oldest first, one log line each.
    QString selectedText() const;
    void copySelection();

    // As tall as its rows at that width: the page scrolls, never the list.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // The current row moved to this rectangle of the view; the page brings it into sight.
    void currentRowMoved(const QRect& rowInView);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DiagnosticEntries& m_entries;
    DiagnosticRow* m_row;
    // The last width asked for, with the height it takes.
    mutable std::optional<std::pair<int, int>> m_measured;
};

} // namespace pelicarte
