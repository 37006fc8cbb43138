/*
 * Shows a long conversation as a scrolled column but keeps row widgets just for the messages near
 * the visible part, plus a row holding the focus. setInputs() swaps in new rows and hands over to
 * relayout(), which places rows by known or estimated heights, sets the scroll range, builds and
 * measures the rows in range, and repeats while heights still change. Scrolling and resizing come
 * back to relayout(), and idle slices replace the remaining estimates. m_followTail decides
 * whether the view sticks to the end or holds the top row in place; m_settingScroll and
 * m_inRelayout tell the view's own scroll bar moves from the user's.
 */
#include "PelicarteKit/reading/views/ReadingConversationView.h"

#include "PelicarteKit/reading/views/MessageRow.h"
#include "PelicarteKit/reading/views/ReadingQueuedMessages.h"
#include "PelicarteKit/reading/views/TailGlide.h"
#include "PelicarteKit/reading/views/TypingIndicatorRow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace pelicarte {

namespace {
// One idle slice measures rows for at most this long, so scrolling stays smooth.
constexpr qint64 idleSliceMilliseconds = 4;
// More free rows than a few viewports hold are deleted rather than pooled.
constexpr qsizetype poolLimit = 64;
constexpr int wheelStep = 40;
} // namespace

ReadingConversationView::ReadingConversationView(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_glide(new TailGlide(
          *verticalScrollBar(), [this] { return m_followTail; }, this)) {
    setObjectName(QStringLiteral("conversation"));
    setAccessibleName(tr("Conversation"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(wheelStep);
    // actionTriggered comes from the user working the bar, not from setValue() or setRange(), so
    // the view's own moves do not end the following.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { m_followTail = false; });
    // The signal covers the whole application, so focus outside the viewport is ignored. A control
    // that is partly out of view is brought a third of the way down: at scroll 1000 in a 600 high
    // viewport, a control at -40 gives 1000 - 40 - 200 = 760, which puts it at 200. Following ends
    // first, or the next relayout() would jump back to the end.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !viewport()->isAncestorOf(now))
            return;
        const QRect box(now->mapTo(viewport(), QPoint(0, 0)), now->size());
        if (box.top() < 0 || box.bottom() > viewport()->height()) {
            m_followTail = false;
            verticalScrollBar()->setValue(verticalScrollBar()->value() + box.top() -
                                          viewport()->height() / 3);
        }
    });
}

ReadingConversationView::~ReadingConversationView() = default;

int ReadingConversationView::layoutWidth() const {
    // At least 1, so that a viewport without width yet still gives a usable layout width.
    return std::max(1, viewport()->width());
}

// Names what a stored height depends on. The tool outputs count just while the tool activity is
// open; a closed row gives 0 there, so its height stays valid when they change.
MessageRowLayout::Key ReadingConversationView::layoutKey(qsizetype index) const {
    const Row& row = m_rows[index];
    const bool toolsOpen = m_inputs.expandedToolActivity.contains(row.key);
    return {row.key,
            layoutWidth(),
            row.grouped,
            m_inputs.expanded.contains(row.key),
            toolsOpen,
            m_inputs.isLight,
            toolsOpen ? MessageRowLayout::toolOutputs(row.numbered.message) : 0};
}

void ReadingConversationView::setInputs(Inputs inputs) {
    // The old inputs are kept for syncTrailingRows(), which compares them with the new ones to
    // decide what to make again.
    const Inputs previous = std::exchange(m_inputs, std::move(inputs));
    syncTrailingRows(previous);
    const QList<NumberedRow> numbered =
        m_inputs.numberedCache ? m_inputs.numberedCache->rows(m_inputs.messages)
                               : NumberedRowsCache::numberedByExpansionKey(m_inputs.messages);
    // The focus and the anchor are read from the old rows, so both must be taken before m_rows is
    // replaced below.
    const FocusedControl focused = focusedControl();
    const Anchor anchor = currentAnchor();
    // Holds the old rows' widgets while m_rows is replaced. keepUnchangedRows() then gives each of
    // them to its new row or drops it; skipping that call would leave them on screen belonging to
    // no row.
    QHash<QString, Row> built;
    for (Row& row : m_rows)
        if (row.widget)
            built.insert(row.key, row);
    QList<Row> rows;
    rows.reserve(numbered.size());
    for (qsizetype i = 0; i < numbered.size(); ++i) {
        Row row;
        row.numbered = numbered[i];
        row.key = NumberedRowsCache::rowKey(numbered[i]);
        // Relies on numbered[i] standing for messages[i]. Roles user, assistant, assistant give
        // false, false, true.
        row.grouped = i > 0 && m_inputs.messages[i - 1].role == m_inputs.messages[i].role;
        rows.append(std::move(row));
    }
    m_rows = std::move(rows);
    keepUnchangedRows(built);
    relayout(anchor);
    restoreFocus(focused);
}

// A built row whose message, grouping and expansion are unchanged is kept as it is.
void ReadingConversationView::keepUnchangedRows(QHash<QString, Row>& built) {
    for (Row& row : m_rows) {
        const auto found = built.find(row.key);
        if (found == built.end())
            continue;
        const MessageRow::Inputs& old = found->widget->inputs();
        if (old.message == row.numbered.message && old.groupedWithPrevious == row.grouped &&
            old.isLight == m_inputs.isLight &&
            old.isExpanded == m_inputs.expanded.contains(row.key) &&
            old.isToolActivityExpanded == m_inputs.expandedToolActivity.contains(row.key)) {
            row.widget = found->widget;
            // What is taken out here escapes the loop below, which drops the rows that vanished or
            // changed. A changed row gets a widget again in relayout() if it is in range.
            built.erase(found);
        }
    }
    for (Row& stale : built)
        dropRow(stale);
}

// Remembers the control by row key and object name rather than by pointer, because the widget may
// be pooled or reused before the focus is restored.
ReadingConversationView::FocusedControl ReadingConversationView::focusedControl() const {
    QWidget* const focus = QApplication::focusWidget();
    for (const Row& row : m_rows)
        if (row.widget && focus && row.widget->isAncestorOf(focus))
            return {row.key, focus->objectName()};
    return {};
}

// A toggle pressed from the keyboard keeps the focus though its row was built again.
void ReadingConversationView::restoreFocus(const FocusedControl& focused) {
    if (focused.rowKey.isEmpty())
        return;
    // Finds a widget only after relayout() has built the rows. If the row is gone or out of range,
    // the focus is left as it is.
    for (const Row& row : m_rows) {
        if (row.key != focused.rowKey || !row.widget)
            continue;
        if (QWidget* const control = row.widget->findChild<QWidget*>(focused.objectName))
            if (!control->hasFocus())
                control->setFocus(Qt::OtherFocusReason);
        return;
    }
}

MessageRow::Inputs ReadingConversationView::rowInputs(qsizetype index) const {
    const Row& row = m_rows[index];
    const QString key = row.key;
    MessageRow::Inputs inputs;
    inputs.message = row.numbered.message;
    inputs.isLight = m_inputs.isLight;
    inputs.userAvatar = m_inputs.userAvatar;
    inputs.assistantName = m_inputs.assistantName;
    inputs.groupedWithPrevious = row.grouped;
    inputs.isExpanded = m_inputs.expanded.contains(key);
    inputs.isToolActivityExpanded = m_inputs.expandedToolActivity.contains(key);
    inputs.onLink = m_inputs.onLink;
    inputs.now = m_inputs.clock.get().now();
    return inputs;
}

MessageRow* ReadingConversationView::builtRow(qsizetype index) {
    // A pooled widget keeps its event filter and connections, so it needs new inputs and nothing
    // else. Connecting it again would emit each toggle twice.
    if (!m_pool.isEmpty()) {
        MessageRow* const row = m_pool.takeLast();
        row->setInputs(rowInputs(index));
        return row;
    }
    auto* const row = new MessageRow(rowInputs(index), viewport());
    row->installEventFilter(this);
    // The key is looked up when the signal comes, not captured here, because the same widget may
    // show another message by then.
    connect(row, &MessageRow::reasoningToggled, this,
            [this, row] { Q_EMIT reasoningToggled(rowKeyOf(row)); });
    connect(row, &MessageRow::toolActivityToggled, this,
            [this, row] { Q_EMIT toolActivityToggled(rowKeyOf(row)); });
    return row;
}

QString ReadingConversationView::rowKeyOf(const MessageRow* widget) const {
    for (const Row& row : m_rows)
        if (row.widget == widget)
            return row.key;
    return {};
}

void ReadingConversationView::dropRow(Row& row) {
    if (!row.widget)
        return;
    row.widget->hide();
    // Up to 64 hidden widgets are kept for builtRow(). Beyond that they go through deleteLater(),
    // which waits for the event loop, so a row can be dropped while one of its own signals is
    // still being handled.
    if (m_pool.size() < poolLimit) {
        row.widget->releaseContent();
        m_pool.append(row.widget);
    } else {
        row.widget->deleteLater();
    }
    row.widget = nullptr;
}

// The row's height at the current width, read from the shared table once per width. A miss is
// remembered too: the table gains a row's height only through measure() and the layout-request
// filter, which both update the row, so scrolling does not look every unmeasured row up again.
std::optional<qreal> ReadingConversationView::knownHeight(qsizetype index) {
    Row& row = m_rows[index];
    const int width = layoutWidth();
    // Comparing the width is enough: the rest of the key comes from the row and m_inputs, and
    // setInputs() replaces the rows whenever it replaces the inputs.
    if (row.knownWidth != width) {
        row.known = m_layout.height(layoutKey(index));
        row.knownWidth = width;
    }
    return row.known;
}

void ReadingConversationView::measure(qsizetype index, const QWidget& row) {
    m_rows[index].known = m_layout.measure(layoutKey(index), row);
    m_rows[index].knownWidth = layoutWidth();
}

// Stacks the rows from the top padding down: heights 50 and 80 put the second row at padding + 50
// and the third at padding + 130. It has to run again after any height changes, since rowAt()
// searches these tops and the anchor is computed from them.
void ReadingConversationView::placeOffsets() {
    qreal top = verticalPadding;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        const std::optional<qreal> known = knownHeight(i);
        row.height = known ? *known
                           : MessageRowLayout::estimate(row.numbered.message.text.size(),
                                                        layoutWidth(), row.grouped);
        row.top = top;
        top += row.height;
    }
}

qreal ReadingConversationView::rowsEnd() const {
    return m_rows.isEmpty() ? verticalPadding : m_rows.last().top + m_rows.last().height;
}

qreal ReadingConversationView::contentHeight() const {
    qreal trailing = 0;
    for (QWidget* const row : trailingRows())
        trailing += trailingGap + trailingRowHeight(*row);
    // The end anchor is one point high, under the bottom padding.
    return rowsEnd() + trailing + verticalPadding + 1;
}

// A typing row stays while it is shown, so its dots run on through refreshes; the queue is made
// again when its messages change.
void ReadingConversationView::syncTrailingRows(const Inputs& previous) {
    const bool restyled =
        previous.isLight != m_inputs.isLight || previous.assistantName != m_inputs.assistantName;
    // The pointer is tested again after the delete, so it must turn null along with its widget, as
    // a QPointer does. A restyled row is deleted first and then made anew in the same call.
    if (m_typing && (!m_inputs.showTyping || restyled))
        delete m_typing;
    if (!m_typing && m_inputs.showTyping)
        m_typing = new TypingIndicatorRow(m_inputs.isLight, m_inputs.assistantName,
                                          TypingIndicatorRow::defaultStep, viewport());
    const bool requeued =
        previous.queuedMessages != m_inputs.queuedMessages || previous.isLight != m_inputs.isLight;
    if (m_queued && (m_inputs.queuedMessages.isEmpty() || requeued))
        delete m_queued;
    if (!m_queued && !m_inputs.queuedMessages.isEmpty())
        m_queued = new ReadingQueuedMessages(m_inputs.queuedMessages, m_inputs.isLight, viewport());
}

TypingIndicatorRow* ReadingConversationView::typingRow() const {
    return m_typing;
}

ReadingQueuedMessages* ReadingConversationView::queuedMessagesView() const {
    return m_queued;
}

// The order here is the order on screen: typing indicator first, queued messages below it.
// contentHeight() and placeTrailingRows() both walk this list, so the scroll range matches what is
// placed.
QList<QWidget*> ReadingConversationView::trailingRows() const {
    QList<QWidget*> rows;
    if (m_typing)
        rows.append(m_typing);
    if (m_queued)
        rows.append(m_queued);
    return rows;
}

int ReadingConversationView::trailingRowHeight(QWidget& trailing) const {
    return trailing.hasHeightForWidth() ? trailing.heightForWidth(layoutWidth())
                                        : trailing.sizeHint().height();
}

void ReadingConversationView::placeTrailingRows(qreal scroll) {
    // Starts from rowsEnd(), so placeOffsets() must have run with the final heights.
    qreal top = rowsEnd();
    for (QWidget* const trailing : trailingRows()) {
        top += trailingGap;
        const int height = trailingRowHeight(*trailing);
        trailing->setGeometry(0, int(std::lround(top - scroll)), layoutWidth(), height);
        trailing->show();
        top += height;
    }
}

// Where the content ends in viewport coordinates. With 2000 of content scrolled to 1400 it is 600,
// which in a 600 high viewport means the end is just in view.
qreal ReadingConversationView::bottomY() const {
    return contentHeight() - verticalScrollBar()->value();
}

void ReadingConversationView::syncScrollRange() {
    // Rounded up so the last fraction can be reached: 1000.4 of content in a 600 high viewport
    // gives 401. Content shorter than the viewport gives 0.
    const int maximum = std::max(0, int(std::ceil(contentHeight())) - viewport()->height());
    // setRange() and setValue() can call scrollContentsBy(), which would take the move for the
    // user's and stop following the tail. A running glide moves the bar itself, so the jump to the
    // maximum is skipped then.
    m_settingScroll = true;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, maximum);
    if (m_followTail && !m_glide->isRunning())
        verticalScrollBar()->setValue(maximum);
    m_settingScroll = false;
}

qsizetype ReadingConversationView::rowAt(qreal y) const {
    // Finds the first row that starts below y and steps back one. With tops 10, 60 and 140, y = 60
    // gives row 1, y = 5 is held at row 0 and y = 500 gives row 2. Without rows the result is
    // still 0, so the caller must check for that.
    const auto found = std::upper_bound(m_rows.begin(), m_rows.end(), y,
                                        [](qreal at, const Row& row) { return at < row.top; });
    return std::max<qsizetype>(0, (found - m_rows.begin()) - 1);
}

ReadingConversationView::Anchor ReadingConversationView::currentAnchor() const {
    if (m_rows.isEmpty())
        return {};
    const qreal scroll = verticalScrollBar()->value();
    const Row& row = m_rows[rowAt(scroll)];
    // The offset is the scrolled distance into the row: scroll 500 in a row at 460 gives 40. If
    // rows above grow by 30, the row moves to 490 and restoreAnchor() scrolls to 530.
    return {row.key, scroll - row.top};
}

void ReadingConversationView::restoreAnchor(const Anchor& anchor) {
    // While following, syncScrollRange() has charge of the position, and an anchor would pull the
    // view off the end. An anchor whose row no longer exists leaves the scroll position alone.
    if (m_followTail || anchor.rowKey.isEmpty())
        return;
    for (const Row& row : m_rows)
        if (row.key == anchor.rowKey) {
            m_settingScroll = true;
            verticalScrollBar()->setValue(int(std::lround(row.top + anchor.offset)));
            m_settingScroll = false;
            return;
        }
}

// Builds and measures the rows within one viewport of the visible area, and lays out the texts
// of long messages there, pass after pass until no estimate is left there; the row at the top of
// the view stays where it is on screen, and so does the text at the top when one above it grew.
qsizetype ReadingConversationView::buildRowsInRange(Anchor& anchor) {
    qsizetype measured = 0;
    const qreal scroll = verticalScrollBar()->value();
    // At scroll 1000 with a 600 high viewport the range is 400 to 2200: the visible part and one
    // viewport on either side.
    const qreal from = scroll - viewport()->height();
    const qreal to = scroll + 2.0 * viewport()->height();
    QWidget* const focus = QApplication::focusWidget();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        if (row.top + row.height < from || row.top > to) {
            // A row holding the focus keeps its widget out of range too, since hiding it would
            // take the keyboard focus away.
            if (!(row.widget && row.widget->isAncestorOf(focus)))
                dropRow(row);
            continue;
        }
        if (!row.widget)
            row.widget = builtRow(i);
        if (!knownHeight(i)) {
            measure(i, *row.widget);
            ++measured;
        }
        const MessageRowLayout::Key key = layoutKey(i);
        // The range is passed in the row's own coordinates. Growth is added to the offset for the
        // anchor row alone; growth in rows above it shows up in their heights, which move the
        // anchor row's top in the next pass.
        const qreal grown =
            row.widget->layOutRange(key.width, from - row.top, to - row.top, anchor.offset);
        if (row.key == anchor.rowKey)
            anchor.offset += grown;
        // A row measured from its message lays itself out anyway: its own height wins.
        if (const qreal own = row.widget->heightForWidth(key.width); own != *row.known) {
            m_layout.remember(key, own);
            row.known = own;
            ++measured;
        }
    }
    return measured;
}

void ReadingConversationView::relayout(std::optional<Anchor> given) {
    // Moving the scroll bar below leads back here through scrollContentsBy(); the nested call
    // returns and the outer one finishes the work.
    if (m_inRelayout)
        return;
    const QScopedValueRollback guard(m_inRelayout, true);
    Anchor anchor = given ? *given : currentAnchor();
    // Measuring can shift other rows into range, hence the repetition, but four passes bound the
    // work of one call. Estimates left over are corrected by later calls.
    for (int pass = 0; pass < 4; ++pass) {
        placeOffsets();
        syncScrollRange();
        restoreAnchor(anchor);
        if (buildRowsInRange(anchor) == 0)
            break;
    }
    // Placed once more because the last pass may have changed heights, or just the anchor's offset
    // when it returned 0. Widgets get their geometry only after this, from final positions.
    placeOffsets();
    syncScrollRange();
    restoreAnchor(anchor);
    const qreal scroll = verticalScrollBar()->value();
    for (const Row& row : m_rows)
        if (row.widget) {
            row.widget->setGeometry(0, int(std::lround(row.top - scroll)), layoutWidth(),
                                    int(std::ceil(row.height)));
            row.widget->show();
        }
    placeTrailingRows(scroll);
    rebuildTabOrder();
    scheduleIdleMeasuring();
    report();
}

// Pooled widgets turn up in any row, so the order in which they were created says nothing about
// the order on screen. The chain is linked again from the top row down after each relayout.
void ReadingConversationView::rebuildTabOrder() {
    QWidget* previous = nullptr;
    for (const Row& row : m_rows) {
        if (!row.widget)
            continue;
        for (QWidget* const child : row.widget->findChildren<QWidget*>()) {
            if (!(child->focusPolicy() & Qt::TabFocus))
                continue;
            if (previous)
                QWidget::setTabOrder(previous, child);
            previous = child;
        }
    }
}

// Not const, because knownHeight() may fill in a row's cached height on the way.
qsizetype ReadingConversationView::measuredRowCount() {
    qsizetype count = 0;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        count += knownHeight(i).has_value();
    return count;
}

void ReadingConversationView::scheduleIdleMeasuring() {
    if (m_idleScheduled || measuredRowCount() == m_rows.size())
        return;
    m_idleScheduled = true;
    // A zero timer fires once the event loop is free, and the flag keeps it to one pending slice.
    // When all rows are measured nothing is scheduled, which ends the chain.
    QTimer::singleShot(0, this, &ReadingConversationView::measureIdleSlice);
}

// Measures unmeasured rows nearest the end first, in a detached row, for one short slice. A slice
// measures at least one row: one that found its time gone before measuring any (the thread
// preempted on a busy machine) would schedule no next slice, and measuring would stop for good.
void ReadingConversationView::measureIdleSlice() {
    // Cleared before the work, because relayout() at the end schedules the next slice and would be
    // refused otherwise.
    m_idleScheduled = false;
    QElapsedTimer slice;
    slice.start();
    bool measured = false;
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (knownHeight(i))
            continue;
        measureDetached(i);
        measured = true;
        if (slice.elapsed() >= idleSliceMilliseconds)
            break;
    }
    if (measured)
        relayout();
}

// A row out of range is measured from its message, or through a row widget of its own.
void ReadingConversationView::measureDetached(qsizetype index) {
    const MessageRowLayout::Key key = layoutKey(index);
    // The width is stored along with the result, so knownHeight() does not take the new height for
    // a stale one and look it up again.
    m_rows[index].knownWidth = key.width;
    m_rows[index].known = m_layout.measure(key, m_rows[index].numbered.message);
    if (!m_rows[index].known) {
        // Used when the message alone yields no height. The temporary row has no parent, is never
        // shown and goes away at the end of the block.
        const MessageRow row(rowInputs(index));
        measure(index, row);
    }
}

// Measures everything in one blocking run, with a single relayout() at the end instead of one per
// row.
void ReadingConversationView::measureAll() {
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (!knownHeight(i))
            measureDetached(i);
    relayout();
}

void ReadingConversationView::report() {
    Q_EMIT measured(bottomY(), viewport()->height());
}

void ReadingConversationView::scrollToTail(bool animated) {
    // Done before m_followTail is set: with the flag already on and no glide running, it would
    // jump straight to the maximum and leave an animated scroll no distance to cover.
    syncScrollRange();
    m_followTail = true;
    if (!animated) {
        // A glide still running would go on moving the bar after the jump.
        m_glide->stop();
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        return;
    }
    m_glide->start();
}

// Null for a row that has no widget at present, as rows out of range usually have none; the index
// must lie within the rows.
MessageRow* ReadingConversationView::rowWidget(qsizetype index) const {
    return m_rows[index].widget;
}

void ReadingConversationView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void ReadingConversationView::scrollContentsBy(int, int) {
    // Ends the following for moves that are neither the view's own nor the glide's. Arriving at
    // the maximum does not count, which lets scrollToTail() set the value without raising
    // m_settingScroll.
    if (!m_settingScroll && !m_glide->isRunning() &&
        verticalScrollBar()->value() != verticalScrollBar()->maximum())
        m_followTail = false;
    // This is what moves the rows on screen, as their geometry is computed from the scroll value.
    relayout();
}

bool ReadingConversationView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Wheel)
        m_followTail = false;
    return QAbstractScrollArea::viewportEvent(event);
}

void ReadingConversationView::keyPressEvent(QKeyEvent* event) {
    QScrollBar* const bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Home:
        m_followTail = false;
        bar->setValue(bar->minimum());
        return;
    case Qt::Key_End:
        // The end stays the end while the rows it brings into view are measured.
        scrollToTail(false);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The flag is cleared here and the base class does the scrolling: Up and Down by the
        // single step of 40, the page keys by the page step from syncScrollRange().
        m_followTail = false;
        break;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// A row whose content changed size (an image decoded) is laid out again, once per turn.
bool ReadingConversationView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::LayoutRequest)
        return QAbstractScrollArea::eventFilter(watched, event);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].widget != watched)
            continue;
        const MessageRowLayout::Key key = layoutKey(i);
        const qreal height = m_rows[i].widget->heightForWidth(key.width);
        // An unknown height also differs from a number, so a row not measured yet is recorded here
        // too.
        if (knownHeight(i) != height) {
            m_layout.remember(key, height);
            // No layout width is ever -1, so the next knownHeight() reads the new height from the
            // table.
            m_rows[i].knownWidth = -1;
            scheduleRelayout();
        }
        break;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void ReadingConversationView::scheduleRelayout() {
    if (m_relayoutScheduled)
        return;
    // Several images decoded in one turn share a single relayout(). The flag is cleared before
    // that call, so a size change during it can schedule another.
    m_relayoutScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_relayoutScheduled = false;
        relayout();
    });
}

} // namespace pelicarte
