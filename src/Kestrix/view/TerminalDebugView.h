#pragma once

#include "Kestrix/buffer/BufferLine.h"

#include <QFont>
#include <QWidget>

class QLabel;

namespace kestrix {

class Terminal;
class TerminalView;

// A diagnostic overlay for a terminal view's buffer: a one-line summary of the cursor and ring
// indices, and every slot of the line ring as a text row with the display (D) and base (B) rows
// marked. Attaching it registers it with the view, which refreshes it after each display update.
class TerminalDebugView : public QWidget {
    Q_OBJECT

public:
    TerminalDebugView(const QRect& frame, TerminalView& terminalView);
    ~TerminalDebugView() override;

    // Repaints and rewrites the summary.
    void refresh();
    QString summary() const;
    // The text of each painted row, one per ring slot.
    std::vector<QString> ringRows() const;
    QString getDebugString(const BufferLine* line, int cols, const QString& prefix) const;
    const QFont& debugFont() const { return font_; }
    double rowHeight() const { return height_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TerminalView& terminalView_;
    Terminal& terminal_;
    QFont font_;
    double height_ = 0;
    QLabel* dbg_ = nullptr;
};

} // namespace kestrix
