#pragma once

#include "PelicarteKit/reading/views/MarkdownTextBlock.h"
#include "PelicarteKit/reading/views/MessageRow.h"
#include "PelicarteKit/reading/views/MessageRowLayout.h"
#include "PelicarteKit/reading/views/NumberedRowsCache.h"

#include "PelicarteCore/model/SystemClock.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

namespace pelicarte {

class ReadingQueuedMessages;
class TailGlide;
class TypingIndicatorRow;

// The readable conversation as a virtualised column of message rows at the viewport's width:
// only rows within one viewport of the visible area exist, as pooled row widgets; the others carry
// a measured or estimated height, unmeasured rows are measured in idle slices, and the offset is
// corrected so that nothing on screen moves when an estimate is replaced.
class ReadingConversationView : public QAbstractScrollArea {
    Q_OBJECT

public:
    struct Inputs {
        QList<ReadingMessage> messages;
        bool isLight = false;
        std::optional<QImage> userAvatar;
        QString assistantName;
        QSet<QString> expanded;
        QSet<QString> expandedToolActivity;
        // When absent the rows are numbered on every change.
        NumberedRowsCache* numberedCache = nullptr;
        MarkdownTextBlock::LinkHandler onLink;
        std::reference_wrapper<const Clock> clock{SystemClock::shared()};
        // Trailing rows after the messages: the working agent's typing row, then the queue.
        bool showTyping = false;
        QStringList queuedMessages;
    };
    static constexpr int verticalPadding = 10;
    // Above each trailing row.
    static constexpr int trailingGap = 4;

    explicit ReadingConversationView(QWidget* parent = nullptr);
    ~ReadingConversationView() override;

    void setInputs(Inputs inputs);
    // To the end: animated on the scroll bar, or at once.
    void scrollToTail(bool animated);

    qsizetype rowCount() const { return m_rows.size(); }
    // The live row widget of a row, if it is within the built range.
    MessageRow* rowWidget(qsizetype index) const;
    const NumberedRow& numberedRow(qsizetype index) const { return m_rows[index].numbered; }
    QString rowKey(qsizetype index) const { return m_rows[index].key; }
    bool isGrouped(qsizetype index) const { return m_rows[index].grouped; }
    qsizetype measuredRowCount();
    // How many rows have been laid out since the view was made: the cost of a change.
    qsizetype layoutCount() const { return m_layout.measureCount(); }
    qreal contentHeight() const;
    qreal bottomY() const;
    // Lays out every row at once; for tests and benchmarks that need final heights.
    void measureAll();
    TypingIndicatorRow* typingRow() const;
    ReadingQueuedMessages* queuedMessagesView() const;

Q_SIGNALS:
    // A row's reasoning or tool activity was clicked open or shut, by its row key.
    void reasoningToggled(const QString& rowKey);
    void toolActivityToggled(const QString& rowKey);
    // The end anchor's bottom edge and the viewport's height, in points.
    void measured(qreal bottomY, qreal viewportHeight);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Row {
        NumberedRow numbered;
        QString key;
        bool grouped = false;
        qreal top = 0;
        qreal height = 0;
        // The height read from the layout table (none while unmeasured) and the width it was
        // read at; -1 to read it again.
        std::optional<qreal> known;
        int knownWidth = -1;
        QPointer<MessageRow> widget;
    };

    struct FocusedControl {
        QString rowKey;
        QString objectName;
    };

    // The row at the top of the view and how far into it the view starts.
    struct Anchor {
        QString rowKey;
        qreal offset = 0;
    };

    Anchor currentAnchor() const;
    void restoreAnchor(const Anchor& anchor);
    qsizetype buildRowsInRange(Anchor& anchor);
    void keepUnchangedRows(QHash<QString, Row>& built);
    FocusedControl focusedControl() const;
    void restoreFocus(const FocusedControl& focused);
    void scheduleRelayout();
    MessageRow::Inputs rowInputs(qsizetype index) const;
    // A row widget on the viewport, from the pool when one is free.
    MessageRow* builtRow(qsizetype index);
    // The key of the row a live row widget shows.
    QString rowKeyOf(const MessageRow* widget) const;
    void measureDetached(qsizetype index);
    MessageRowLayout::Key layoutKey(qsizetype index) const;
    void relayout(std::optional<Anchor> given = std::nullopt);
    std::optional<qreal> knownHeight(qsizetype index);
    void measure(qsizetype index, const QWidget& row);
    void placeOffsets();
    void syncScrollRange();
    void buildVisibleRows();
    void dropRow(Row& row);
    void measureIdleSlice();
    void scheduleIdleMeasuring();
    void report();
    void rebuildTabOrder();
    void syncTrailingRows(const Inputs& previous);
    QList<QWidget*> trailingRows() const;
    int trailingRowHeight(QWidget& trailing) const;
    qreal rowsEnd() const;
    void placeTrailingRows(qreal scroll);
    qsizetype rowAt(qreal y) const;
    int layoutWidth() const;

    Inputs m_inputs;
    QList<Row> m_rows;
    MessageRowLayout m_layout;
    bool m_followTail = false;
    bool m_settingScroll = false;
    bool m_idleScheduled = false;
    bool m_relayoutScheduled = false;
    bool m_inRelayout = false;
    TailGlide* m_glide;
    // Row widgets out of range, hidden, waiting for the next row that comes into range.
    QList<MessageRow*> m_pool;
    QPointer<TypingIndicatorRow> m_typing;
    QPointer<ReadingQueuedMessages> m_queued;
};

} // namespace pelicarte
