/*
 * Shows the roster of detached conversations as a compact column of rows, with buttons to open
 * some or all of them, a row limit that can be lifted, and a refresh button. The list model's row
 * signals add, drop, move and redraw single rows, while refresh re-reads the counts and flags and
 * redraws the whole panel. m_rows keeps one slot per model row, in model order, null where the row
 * lies past the limit, and settleRows turns the slots into laid-out widgets. Clicks either change
 * the select mode, ticks or limit and then refresh, or go out through m_actions.
 */
#include "PelicarteKit/screens/groups/CompactDetachedList.h"

#include "PelicarteKit/detached/DetachedConversationListModel.h"
#include "PelicarteKit/detached/DetachedConversationsReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/groups/CompactDetachedRow.h"
#include "PelicarteKit/screens/groups/ShiftClickRange.h"
#include "PelicarteKit/screens/sessions/ElidingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

QFont compactDetachedFont(QFont font, qreal scale) {
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

QProgressBar* compactDetachedSpinner(QWidget* parent) {
    auto* const spinner = new QProgressBar(parent);
    // An equal minimum and maximum of 0 puts a QProgressBar in its busy state, which moves without
    // a known amount of work.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 6);
    return spinner;
}

QLabel* compactDetachedNote(QWidget* parent) {
    auto* const label = new QLabel(parent);
    label->setFont(compactDetachedFont(label->font(), 0.85));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setContentsMargins(4, 0, 0, 0);
    label->setWordWrap(true);
    return label;
}

} // namespace

CompactDetachedList::CompactDetachedList(const DetachedConversationsReading& conversations,
                                         Actions actions, int detachedDefaultVisibleCount,
                                         QWidget* parent)
    : QWidget(parent), m_conversations(conversations), m_actions(std::move(actions)),
      m_detachedDefaultVisibleCount(detachedDefaultVisibleCount),
      m_empty(compactDetachedNote(this)), m_cap(compactDetachedNote(this)),
      m_rowsLayout(new QVBoxLayout) {
    setObjectName(QStringLiteral("compactDetachedList"));
    m_empty->setText(tr("No detached conversations were found."));
    m_cap->setToolTip(tr("Only the most recent detached conversations are listed. Older ones "
                         "still exist on the server and can be recovered from the Recover "
                         "Session view."));
    // Makes m_controls and m_progress, which are added to the layout below, so it has to run
    // before that.
    buildControls();
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_empty);
    layout->addWidget(m_cap);
    layout->addWidget(m_controls);
    layout->addWidget(m_progress);
    layout->addLayout(m_rowsLayout);
    // Appends to the layout installed above, so it comes after the rows have been added and its
    // lines land beneath them.
    buildFooter();
    // Gives m_rows its size before refresh, whose call to settleRows indexes the slots.
    followRows();
    refresh();
}

// Each row keeps its conversation: the roster's changes create, move and drop rows, and a
// conversation's new listing redraws its row only.
void CompactDetachedList::followRows() {
    const DetachedConversationListModel& model = m_conversations.detachedClaudeSessionsModel();
    // The model may already hold rows that no signal will announce. Their slots start null, and
    // the constructor's refresh makes the widgets.
    m_rows.resize(model.rowCount());
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // New slots are null until settleRows fills those within the limit. With a limit
                // of 5 and five rows shown, an insertion at 0 pushes the last widget to slot 5,
                // where it is retired, and a new one is made for slot 0.
                m_rows.insert(first, last - first + 1, nullptr);
                settleRows();
            });
    // The slots go before the model drops its rows, but settling waits for rowsRemoved. Until then
    // rowCount still has the old value, and shownCount could reach past the end of the shortened
    // m_rows.
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row)
                    retireRow(m_rows[row]);
                m_rows.remove(first, last - first + 1);
            });
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &CompactDetachedList::settleRows);
    connect(&model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                const int count = last - first + 1;
                const QList<CompactDetachedRow*> moved = m_rows.mid(first, count);
                m_rows.remove(first, count);
                // Qt gives the destination as an index from before the move, so a move downwards
                // must subtract the rows just taken out. Moving rows 1 to 2 of A B C D E to 5
                // leaves A D E, and 5 - 2 = 3 puts B C after E. A move upwards needs no
                // correction.
                const int at = to > first ? to - count : to;
                for (int row = 0; row < count; ++row)
                    m_rows.insert(at + row, moved[row]);
                settleRows();
            });
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // The range may cover rows past the limit; showRow passes over their null slots.
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    showRow(row);
            });
}

// Makes the buttons of both modes side by side in one line; showControls later decides which set
// is visible.
void CompactDetachedList::buildControls() {
    m_controls = new QWidget(this);
    const QFont footnote = compactDetachedFont(font(), 0.85);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const auto button = [&](const QString& text, const QString& symbol) {
        auto* const made = new QToolButton(m_controls);
        made->setAutoRaise(true);
        made->setFont(footnote);
        made->setText(text);
        made->setAccessibleName(text);
        made->setFocusPolicy(Qt::StrongFocus);
        if (!symbol.isEmpty()) {
            made->setIcon(IconCatalogue::icon(symbol, secondary, 12));
            made->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        return made;
    };
    m_select = button(tr("Select to open"), QStringLiteral("checklist"));
    m_openAll = button(tr("Open all"), QStringLiteral("square.stack.3d.up"));
    // Starts without a label because showControls writes it with the current number of ticks.
    m_openSelected = button(QString(), QString());
    m_selectOpenAll = button(tr("Open all"), QString());
    m_cancel = button(tr("Cancel"), QString());
    m_hint = new QWidget(m_controls);
    m_hint->setToolTip(
        tr("Shift-click a row to select everything from your last click to that row."));
    auto* const hintIcon = new QLabel(m_hint);
    hintIcon->setPixmap(
        IconCatalogue::icon(QStringLiteral("info.circle"), secondary.lighter(130), 10).pixmap(10));
    // A narrow sidebar cuts the hint short rather than the buttons; the tooltip has it whole.
    auto* const hintText = new ElidingLabel(Qt::ElideRight, m_hint);
    hintText->setObjectName(QStringLiteral("rangeHintText"));
    hintText->setFullText(tr("shift-click for range"));
    hintText->setFont(compactDetachedFont(font(), 0.75));
    hintText->setForegroundRole(QPalette::PlaceholderText);
    auto* const hintLayout = new QHBoxLayout(m_hint);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintLayout->setSpacing(3);
    hintLayout->addWidget(hintIcon);
    hintLayout->addWidget(hintText);

    auto* const line = new QHBoxLayout(m_controls);
    line->setContentsMargins(6, 0, 6, 2);
    line->setSpacing(10);
    for (QWidget* const item :
         {static_cast<QWidget*>(m_select), static_cast<QWidget*>(m_openAll),
          static_cast<QWidget*>(m_openSelected), static_cast<QWidget*>(m_selectOpenAll),
          static_cast<QWidget*>(m_cancel), m_hint})
        line->addWidget(item);
    line->addStretch(1);

    connect(m_select, &QToolButton::clicked, this, &CompactDetachedList::enterDetachedSelectMode);
    // Reads the roster at the moment of the click and hands over all of it, including rows hidden
    // by the limit.
    const auto openAll = [this] {
        if (m_actions.onOpenAll)
            m_actions.onOpenAll(m_conversations.detachedClaudeSessions().get());
    };
    connect(m_openAll, &QToolButton::clicked, this, openAll);
    connect(m_selectOpenAll, &QToolButton::clicked, this, [this, openAll] {
        // Select mode ends and its ticks are cleared before the callback runs, so the list is
        // already back in its plain state when reopening begins.
        exitDetachedSelectMode();
        openAll();
    });
    connect(m_cancel, &QToolButton::clicked, this, &CompactDetachedList::exitDetachedSelectMode);
    // Passes the full roster rather than the shown entries, so a conversation ticked while all
    // were shown is still opened after "Show less" has hidden its row.
    connect(m_openSelected, &QToolButton::clicked, this,
            [this] { openSelectedDetached(m_conversations.detachedClaudeSessions().get()); });

    m_progress = new QWidget(this);
    m_progressText = new QLabel(m_progress);
    m_progressText->setFont(footnote);
    m_progressText->setForegroundRole(QPalette::PlaceholderText);
    auto* const progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(6, 2, 6, 2);
    progress->setSpacing(6);
    progress->addWidget(compactDetachedSpinner(m_progress));
    progress->addWidget(m_progressText, 1);
}

void CompactDetachedList::buildFooter() {
    const QFont footnote = compactDetachedFont(font(), 0.85);
    m_expand = new QToolButton(this);
    m_expand->setObjectName(QStringLiteral("compactDetachedExpand"));
    m_expand->setAutoRaise(true);
    m_expand->setFont(footnote);
    m_expand->setFocusPolicy(Qt::StrongFocus);
    connect(m_expand, &QToolButton::clicked, this,
            [this] { setDetachedShowAll(!m_detachedShowAll); });
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("compactDetachedRefresh"));
    m_refresh->setAutoRaise(true);
    m_refresh->setFont(footnote);
    m_refresh->setFocusPolicy(Qt::StrongFocus);
    m_refresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_refreshing = compactDetachedSpinner(this);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_actions.onRefresh)
            m_actions.onRefresh();
    });
    auto* const refreshLine = new QHBoxLayout;
    refreshLine->setContentsMargins(6, 2, 0, 0);
    refreshLine->setSpacing(4);
    refreshLine->addWidget(m_refreshing);
    refreshLine->addWidget(m_refresh);
    refreshLine->addStretch(1);
    // The cast relies on the constructor having installed a QVBoxLayout on this widget already.
    auto* const layout = static_cast<QVBoxLayout*>(this->layout());
    auto* const expandLine = new QHBoxLayout;
    expandLine->setContentsMargins(6, 2, 0, 2);
    expandLine->addWidget(m_expand);
    expandLine->addStretch(1);
    layout->addLayout(expandLine);
    layout->addLayout(refreshLine);
}

// Takes its length from the model's row count and its entries from the roster list, so the two
// must agree: QList::first needs a length no greater than the list's size.
QList<DetachedConversationRef> CompactDetachedList::shownEntries() const {
    const QList<DetachedConversationRef>& entries = m_conversations.detachedClaudeSessions().get();
    return entries.first(shownCount());
}

qsizetype CompactDetachedList::shownCount() const {
    const qsizetype count = m_conversations.detachedClaudeSessionsModel().rowCount();
    // With a limit of 5, a roster of 12 gives 5 and a roster of 3 gives 3; with everything shown,
    // 12 gives 12.
    return m_detachedShowAll ? count : qMin(count, qsizetype(m_detachedDefaultVisibleCount));
}

QList<CompactDetachedRow*> CompactDetachedList::shownRows() const {
    // Clamped to the slots at hand, because the model's count and m_rows can differ briefly while
    // a row signal is being delivered.
    return m_rows.first(qMin(m_rows.size(), shownCount()));
}

// Brings every part of the panel in line with the current readings. It can be called at any time
// after construction, since it derives visibility, texts and enabled states afresh rather than
// from what was shown before.
void CompactDetachedList::refresh() {
    const DetachedConversationsReading& detached = m_conversations;
    const qsizetype count = detached.detachedClaudeSessions().get().size();
    const qsizetype total = detached.detachedClaudeSessionsTotal().get();
    const bool bulkInFlight = detached.bulkRecoverInFlight().get();
    const bool empty = count == 0;
    m_empty->setVisible(empty);
    // Shown only when more conversations exist than are listed: 50 listed of 120 reads "Showing 50
    // most recent of 120 detached conversations", while 50 of 50 hides the note.
    m_cap->setVisible(!empty && count < total);
    m_cap->setText(tr("Showing ") + QString::number(count) + tr(" most recent of ") +
                   QString::number(total) + tr(" detached conversations"));
    m_controls->setVisible(!empty);
    showControls(bulkInFlight);
    m_progress->setVisible(!empty && bulkInFlight);
    m_progressText->setText(tr("Reopening conversations… (") +
                            QString::number(detached.bulkRecoverCompleted().get()) + tr(" of ") +
                            QString::number(detached.bulkRecoverTotal().get()) + tr(")"));
    // Has to precede the loop, which redraws the widgets that settling puts in the slots. Existing
    // rows need this redraw too, as select mode, ticks or the bulk state may have changed without
    // any model signal.
    settleRows();
    for (qsizetype row = 0; row < shownCount(); ++row)
        showRow(row);

    // Depends on the limit and not on whether all rows are shown, so the button stays to offer
    // "Show less". With 12 listed and a limit of 5 it reads "Show 7 more".
    const bool expandable = m_detachedDefaultVisibleCount < count;
    m_expand->setVisible(expandable);
    m_expand->setText(m_detachedShowAll ? tr("Show less")
                                        : tr("Show ") +
                                              QString::number(count - m_detachedDefaultVisibleCount) +
                                              tr(" more"));
    m_expand->setToolTip(m_detachedShowAll ? QString()
                                           : tr("Show all ") + QString::number(count) +
                                                 tr(" loaded detached conversations."));
    m_expand->setAccessibleName(m_expand->text());

    const bool refreshing = detached.detachedRefreshInFlight().get();
    m_refresh->setVisible(!empty);
    // A bulk reopening disables the button; a refresh in flight changes only its label, icon and
    // spinner.
    m_refresh->setEnabled(!bulkInFlight);
    m_refreshing->setVisible(!empty && refreshing);
    showRefreshButton(refreshing);
}

// A button repaints on every new icon, and the list refreshes on every sample of a session.
void CompactDetachedList::showRefreshButton(bool refreshing) {
    const QString text = refreshing ? tr("Refreshing…") : tr("Refresh");
    const QColor tint = palette().color(QPalette::PlaceholderText);
    // The text stands for the refreshing state, so text and tint together cover everything the
    // icon depends on, and a palette change still redraws it. The first call always gets past
    // this, because the button starts with no text.
    if (text == m_refresh->text() && tint == m_refreshTint)
        return;
    m_refreshTint = tint;
    m_refresh->setText(text);
    m_refresh->setAccessibleName(text);
    m_refresh->setIcon(
        refreshing ? QIcon() : IconCatalogue::icon(QStringLiteral("arrow.clockwise"), tint, 10));
}

// Swaps between the two sets of buttons, then disables those that would start another opening or
// leave select mode while a bulk reopening runs.
void CompactDetachedList::showControls(bool bulkInFlight) {
    m_select->setVisible(!m_detachedSelectMode);
    m_openAll->setVisible(!m_detachedSelectMode);
    m_openAll->setEnabled(!bulkInFlight);
    for (QWidget* const selecting : {static_cast<QWidget*>(m_openSelected),
                                     static_cast<QWidget*>(m_selectOpenAll),
                                     static_cast<QWidget*>(m_cancel), m_hint})
        selecting->setVisible(m_detachedSelectMode);
    m_openSelected->setText(tr("Open selected (") +
                            QString::number(m_selectedDetachedIds.size()) + tr(")"));
    m_openSelected->setAccessibleName(m_openSelected->text());
    m_openSelected->setEnabled(!m_selectedDetachedIds.isEmpty() && !bulkInFlight);
    m_selectOpenAll->setEnabled(!bulkInFlight);
    m_cancel->setEnabled(!bulkInFlight);
}

// The rows above the limit are made and laid out in the roster's order, the ones below dropped.
// Rows are reused in place, so the focused row keeps the focus across a tick.
void CompactDetachedList::settleRows() {
    // Needs a slot in m_rows for every model row, so callers adjust m_rows first. Slots past the
    // limit are emptied but kept, so lifting the limit later only has to fill them again.
    const qsizetype shown = shownCount();
    for (qsizetype row = shown; row < m_rows.size(); ++row)
        retireRow(std::exchange(m_rows[row], nullptr));
    for (qsizetype row = 0; row < shown; ++row) {
        if (!m_rows[row]) {
            m_rows[row] = makeRow();
            // A row made here may come from an insertion or a move, with no refresh following, so
            // it gets its conversation at once.
            showRow(row);
        }
        // Going upwards, the rows before this one are already in place, so inserting at this index
        // is always valid. A new widget has index -1 and is inserted too; one already at its index
        // is left alone. Removing first keeps a moved widget from being in the layout twice.
        if (m_rowsLayout->indexOf(m_rows[row]) != row) {
            m_rowsLayout->removeWidget(m_rows[row]);
            m_rowsLayout->insertWidget(int(row), m_rows[row]);
        }
    }
}

// The row is made without a conversation, which showRow supplies, so one widget can be redrawn for
// new data.
CompactDetachedRow* CompactDetachedList::makeRow() {
    CompactDetachedRow::Actions actions;
    actions.onRecover = m_actions.onRecover;
    actions.onRecoverInNewWindow = m_actions.onRecoverInNewWindow;
    actions.onToggle = [this](const DetachedConversationRef& ref, Qt::KeyboardModifiers modifiers) {
        // The shown entries are read at the click, not when the row is made, so a shift-click
        // range follows the order and limit in force at that time.
        toggleDetachedSelection(ref, shownEntries(), modifiers & Qt::ShiftModifier);
    };
    return new CompactDetachedRow(std::move(actions), this);
}

// Not at once: the row may be the one whose click led here.
void CompactDetachedList::retireRow(CompactDetachedRow* row) {
    // Slots past the limit hold no widget, so null is an ordinary argument here.
    if (!row)
        return;
    // Leaves the layout immediately, since settleRows compares layout indexes with slots. Hiding
    // is needed as well, because the widget stays a child of the list until the event loop deletes
    // it.
    m_rowsLayout->removeWidget(row);
    row->hide();
    row->deleteLater();
}

void CompactDetachedList::showRow(qsizetype row) {
    CompactDetachedRow* const shown = m_rows[row];
    if (!shown)
        return;
    // Slot and model row share the same index, which is why the row signals must keep m_rows in
    // step before anything is redrawn.
    const DetachedConversationRef& ref =
        m_conversations.detachedClaudeSessionsModel().ref(int(row));
    shown->show(ref, m_detachedSelectMode, m_selectedDetachedIds.contains(ref.id()));
    // A row is disabled only while select mode and a bulk reopening coincide; outside select mode
    // it stays usable during the reopening.
    shown->setEnabled(!(m_detachedSelectMode && m_conversations.bulkRecoverInFlight().get()));
}

void CompactDetachedList::setDetachedShowAll(bool showAll) {
    m_detachedShowAll = showAll;
    refresh();
}

void CompactDetachedList::enterDetachedSelectMode() {
    m_detachedSelectMode = true;
    // Ticks and anchor are cleared on entry as well as on exit, so no range can start from a click
    // in an earlier selection.
    m_selectedDetachedIds.clear();
    m_detachedSelectionAnchor.reset();
    refresh();
}

void CompactDetachedList::exitDetachedSelectMode() {
    m_detachedSelectMode = false;
    m_selectedDetachedIds.clear();
    m_detachedSelectionAnchor.reset();
    refresh();
}

void CompactDetachedList::toggleDetachedSelection(const DetachedConversationRef& ref,
                                                  const QList<DetachedConversationRef>& entries,
                                                  bool shiftDown) {
    // The id serves as the key for ticks and anchor, so both survive rows being moved or their
    // widgets being replaced.
    const QString key = ref.id();
    QStringList shownIds;
    for (const DetachedConversationRef& entry : entries)
        shownIds.append(entry.id());
    // The range holds indexes into shownIds with both ends included: 1 to 3 over a, b, c, d ticks
    // b, c and d. Without a range the click is a plain toggle.
    if (const auto range = shiftClickRange(shownIds, m_detachedSelectionAnchor, key, shiftDown)) {
        // A range only adds ticks, and leaves the anchor where it was.
        for (qsizetype index = range->first; index <= range->second; ++index)
            m_selectedDetachedIds.insert(shownIds[index]);
    } else {
        // Removal reports whether the id was ticked, so a ticked row is unticked and an unticked
        // one is added. Either way the row becomes the anchor for the next range.
        if (!m_selectedDetachedIds.remove(key))
            m_selectedDetachedIds.insert(key);
        m_detachedSelectionAnchor = key;
    }
    refresh();
}

// Ticks are not dropped when a conversation leaves the roster, so they are matched against the
// entries given. The result follows the order of the entries, not of the clicks: ticks c, a, x
// over a, b, c give a, c.
void CompactDetachedList::openSelectedDetached(const QList<DetachedConversationRef>& entries) {
    QList<DetachedConversationRef> chosen;
    for (const DetachedConversationRef& entry : entries)
        if (m_selectedDetachedIds.contains(entry.id()))
            chosen.append(entry);
    // Every tick is of a conversation no longer listed.
    if (chosen.isEmpty())
        return;
    // Leaving select mode clears the ticks, so it must come after the matching; chosen is a
    // separate list and is unaffected. If nothing matched, the return above leaves select mode on.
    exitDetachedSelectMode();
    if (m_actions.onOpenAll)
        m_actions.onOpenAll(chosen);
}

} // namespace pelicarte
