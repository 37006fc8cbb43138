/*
 * Builds the find sheet and keeps its list widget in step with the results model. Typed text first
 * passes a check for a row command, then settles into the model after a delay; the model's row
 * signals then add, remove, move or redraw list rows. The list can hold one extra item, the
 * divider before content matches, so model rows and list rows differ and must be converted with
 * listRow. Clicks, Return, row commands and the context menu all end in open, openInNewWindow or
 * recover, and each of these closes the sheet.
 */
#include "PelicarteKit/screens/find/FindSessionsView.h"

#include "PelicarteKit/detached/DetachedConversationsAsking.h"
#include "PelicarteKit/detached/DetachedConversationsReading.h"
#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/find/FindResultRow.h"
#include "PelicarteKit/screens/find/FindResultsModel.h"
#include "PelicarteKit/screens/find/FindRowCommands.h"
#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// Serves both as the divider item's data and as its widget's object name.
constexpr const char* contentDividerId = "find-content-matches-divider";

// A label paints its text with the WindowText colour, so the colour of the wanted role is copied
// into that slot.
QLabel* findSheetCaption(const QString& text, qreal scale, QPalette::ColorRole role,
                         QWidget* parent) {
    auto* const label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colours.color(role));
    label->setPalette(colours);
    return label;
}

// Gives a title only when it says more than the session name: label "api" for session "api" gives
// nothing.
std::optional<QString> findTitleIfDifferent(const FindSessionSearch::FindResult& result) {
    return result.label == result.sessionName ? std::nullopt : std::optional(result.label);
}

} // namespace

// The scheduling and the modifier keys may come from the environment; where they are absent, real
// timers and the live keyboard state are used. The model is created here, before the body, because
// scopeRow reads its scope.
FindSessionsView::FindSessionsView(const FindSessionSearch::Sources& sources,
                                   SessionWindowsAsking& windows, WindowEventBus& windowEvents,
                                   Environment environment, QWidget* parent)
    : QDialog(parent), m_sources(sources), m_windows(windows), m_windowEvents(windowEvents),
      m_scheduling(environment.scheduling ? *environment.scheduling
                                          : DelayedActionScheduling::timers()),
      m_modifiers(environment.modifiers ? std::move(environment.modifiers)
                                        : [] { return QGuiApplication::keyboardModifiers(); }),
      m_results(new FindResultsModel(sources, environment.clock, this)),
      m_hintRedraw(new NextTurnRedraw([this] { showResultsOrHint(); }, this)) {
    setObjectName(QStringLiteral("findSheet"));
    setWindowTitle(tr("Find Session"));
    setAccessibleName(tr("Find Session"));
    setWindowModality(Qt::WindowModal);
    // Accepting or rejecting also destroys the sheet, so it serves for one showing and the caller
    // must not keep a plain pointer to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(560, 360);
    resize(640, 480);

    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerRow());
    layout->addWidget(scopeRow());
    auto* const line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);

    // The list and its footer share one parent so that showResultsOrHint can swap both for the
    // hint in one step.
    m_listArea = new QWidget(this);
    auto* const listLayout = new QVBoxLayout(m_listArea);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    m_list = new QListWidget(m_listArea);
    m_list->setObjectName(QStringLiteral("findResults"));
    m_list->setAccessibleName(tr("Results"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setFrameShape(QFrame::NoFrame);
    listLayout->addWidget(m_list, 1);
    auto* const footerLine = new QFrame(m_listArea);
    footerLine->setFrameShape(QFrame::HLine);
    listLayout->addWidget(footerLine);
    m_footer = findSheetCaption(tr("Say or type “press 1”–“press 9” to open a row · Return opens "
                                   "the top · Esc closes"),
                                0.8, QPalette::PlaceholderText, m_listArea);
    m_footer->setAlignment(Qt::AlignCenter);
    m_footer->setContentsMargins(0, 6, 0, 6);
    listLayout->addWidget(m_footer);
    layout->addWidget(m_listArea, 1);
    layout->addWidget(emptyHintView(), 1);

    // The divider's widget is not a FindResultRow, so the cast leaves it without an action.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (auto* const row = qobject_cast<FindResultRow*>(m_list->itemWidget(item)))
            act(row->item(), m_modifiers());
    });
    connect(m_list, &QListWidget::customContextMenuRequested, this, &FindSessionsView::showRowMenu);
    // Whether past conversations are still being listed changes the hint's words.
    m_hintRedraw->follow(m_sources.detached.detachedRefreshInFlight());
    // The signals report later changes only, so rows the model already holds are added by hand
    // below. The hint must exist by then, since insertRows ends in showResultsOrHint.
    followResults();
    if (m_results->rowCount() > 0)
        insertRows(0, m_results->rowCount() - 1);
    // Needed for an empty model, where insertRows was not called and nothing has yet chosen
    // between list and hint.
    showResultsOrHint();
}

FindSessionsView::~FindSessionsView() = default;

QWidget* FindSessionsView::headerRow() {
    auto* const row = new QWidget(this);
    auto* const layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->setSpacing(8);
    auto* const glass = new QLabel(row);
    glass->setPixmap(IconCatalogue::icon(QStringLiteral("magnifyingglass"),
                                         palette().color(QPalette::PlaceholderText), 18)
                         .pixmap(18, 18));
    layout->addWidget(glass);

    m_queryField = new QLineEdit(row);
    m_queryField->setObjectName(QStringLiteral("findQueryField"));
    m_queryField->setAccessibleName(tr("Find a session"));
    m_queryField->setPlaceholderText(
        tr("Find a session — by name, by what's on its screen, or a past session"));
    m_queryField->setFrame(false);
    QFont title = m_queryField->font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    m_queryField->setFont(title);
    // Lets eventFilter see the Down key before the field does.
    m_queryField->installEventFilter(this);
    layout->addWidget(m_queryField, 1);

    m_clearButton = new QToolButton(row);
    m_clearButton->setObjectName(QStringLiteral("findClearButton"));
    m_clearButton->setAccessibleName(tr("Clear"));
    m_clearButton->setAutoRaise(true);
    m_clearButton->setIcon(IconCatalogue::icon(QStringLiteral("xmark.circle.fill"),
                                               palette().color(QPalette::PlaceholderText)));
    m_clearButton->hide();
    connect(m_clearButton, &QToolButton::clicked, m_queryField, &QLineEdit::clear);
    layout->addWidget(m_clearButton);

    m_closeButton = new QPushButton(tr("Close"), row);
    m_closeButton->setObjectName(QStringLiteral("findCloseButton"));
    // Push buttons in a dialog are auto-default, so without this Return in the query field could
    // also press Close.
    m_closeButton->setAutoDefault(false);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(m_closeButton);

    connect(m_queryField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Set before the command check: a command may replace the text, and the nested signal then
        // sets the button for the new text, which must be the last word.
        m_clearButton->setVisible(!text.isEmpty());
        handleQueryChange(text);
        // Reads the field again instead of using the signal's text, which is out of date if a row
        // command has just replaced it. Settling the old text would search for the command's own
        // words.
        settleQuery(m_queryField->text());
    });
    connect(m_queryField, &QLineEdit::returnPressed, this, &FindSessionsView::activateTop);
    return row;
}

QWidget* FindSessionsView::scopeRow() {
    auto* const row = new QWidget(this);
    auto* const layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 12, 10);
    layout->setSpacing(8);
    layout->addWidget(findSheetCaption(tr("Look in"), 0.85, QPalette::PlaceholderText, row));
    // No button group: Tab reaches every segment, and the scope keeps one checked.
    auto* const segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (FindSessionSourceScope scope : allFindSessionSourceScopes()) {
        auto* const button = new QToolButton(row);
        button->setText(scopeLabel(scope));
        button->setAccessibleName(tr("Look in: %1").arg(scopeLabel(scope)));
        button->setObjectName(QStringLiteral("findScope-") + rawValue(scope));
        button->setCheckable(true);
        button->setChecked(scope == m_results->scope());
        button->setFocusPolicy(Qt::StrongFocus);
        // The clicked signal comes from user clicks and not from setChecked, so setSourceScope can
        // set the buttons without calling itself again.
        connect(button, &QToolButton::clicked, this, [this, scope] { setSourceScope(scope); });
        // Kept in the order of allFindSessionSourceScopes, which setSourceScope relies on.
        m_scopeButtons.append(button);
        segments->addWidget(button);
    }
    layout->addLayout(segments);
    layout->addStretch(1);
    return row;
}

QWidget* FindSessionsView::emptyHintView() {
    m_hint = new QWidget(this);
    m_hint->setObjectName(QStringLiteral("findEmptyHint"));
    auto* const layout = new QVBoxLayout(m_hint);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    // Both labels stay empty until showResultsOrHint fills them from the current query, scope and
    // loading state.
    m_hintTitle = findSheetCaption({}, 1.0, QPalette::PlaceholderText, m_hint);
    m_hintDetail = findSheetCaption({}, 0.85, QPalette::PlaceholderText, m_hint);
    for (QLabel* label : {m_hintTitle, m_hintDetail}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    return m_hint;
}

// The model sends these signals after its change is done, so the handlers can read the new entries
// by their new row numbers. The parent indexes are ignored because the list is flat.
void FindSessionsView::followResults() {
    connect(m_results, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { insertRows(first, last); });
    connect(m_results, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { removeRows(first, last); });
    connect(m_results, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int before) {
                moveRows(first, last, before);
            });
    connect(m_results, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                updateRows(top.row(), bottom.row(), roles);
            });
}

void FindSessionsView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_queryField->setFocus();
    // The exchange returns the old flag, so only the first showing starts a load.
    if (!std::exchange(m_loadedPast, true))
        loadPastConversations();
}

void FindSessionsView::loadPastConversations() {
    const DetachedConversationsReading& detached = m_sources.detached;
    // Skips the refresh when some conversations are already listed or one is under way.
    if (!detached.detachedClaudeSessions().get().isEmpty() ||
        detached.detachedRefreshInFlight().get())
        return;
    // The task captures the feature and not the sheet, since the sheet may be closed before the
    // refresh ends.
    TaskHandle::start(
        [detached = &m_sources.detachedAsking](CancellationToken) -> QCoro::Task<void> {
            co_await detached->refreshAllDetachedClaudeSessions();
        });
}

// Down in the query field moves the focus into the list, and returning true keeps the key from the
// field. With no rows shown, the key goes on as usual.
bool FindSessionsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_queryField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && m_list->count() > 0 &&
        m_listArea->isVisible()) {
        m_list->setFocus();
        m_list->setCurrentRow(m_list->item(0)->flags() & Qt::ItemIsEnabled ? 0 : 1);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QList<FindSessionsView::UnifiedResult> FindSessionsView::unifiedResults(const QString& query) {
    return m_results->search(query);
}

const QString& FindSessionsView::debouncedQuery() const {
    return m_results->query();
}

FindSessionSourceScope FindSessionsView::sourceScope() const {
    return m_results->scope();
}

int FindSessionsView::listRevision() const {
    return m_results->searchCount();
}

void FindSessionsView::setSourceScope(FindSessionSourceScope scope) {
    const QList<FindSessionSourceScope> scopes = allFindSessionSourceScopes();
    // Clicking a checkable button toggles it, so clicking the current segment would leave none
    // checked. Setting every button from the scope puts that right.
    for (qsizetype i = 0; i < m_scopeButtons.size(); ++i)
        m_scopeButtons[i]->setChecked(scopes[i] == scope);
    m_results->setScope(scope);
    // An empty list that stays empty sends no row signal, yet its hint depends on the scope, so
    // the hint is refreshed here directly.
    showResultsOrHint();
}

// Clearing the field, or leaving blanks only, settles at once; text settles after the delay,
// and each new text drops the wait of the one before.
void FindSessionsView::settleQuery(const QString& text) {
    if (m_pendingSettle)
        m_pendingSettle->cancel();
    m_pendingSettle.reset();
    if (text.trimmed().isEmpty()) {
        m_results->setQuery(text);
        showResultsOrHint();
        return;
    }
    // The callback reads the field when the delay ends. It drops the handle first, as that wait is
    // over and there is nothing left to cancel.
    m_pendingSettle = m_scheduling.schedule(debounceDelay, this, [this] {
        m_pendingSettle.reset();
        m_results->setQuery(m_queryField->text());
        showResultsOrHint();
    });
}

void FindSessionsView::showResultsOrHint() {
    const bool empty = m_results->rowCount() == 0;
    m_listArea->setVisible(!empty);
    m_hint->setVisible(empty);
    if (!empty)
        return;
    // Strips spaces and tabs at both ends, so a query of blanks gets the hint meant for no query.
    QString trimmed = m_results->query();
    while (!trimmed.isEmpty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
        trimmed.chop(1);
    const FindSessionsEmptyHint hint = FindSessionsEmptyHint::emptyHint(
        trimmed, m_results->scope(), m_sources.detached.detachedRefreshInFlight().get());
    m_hintTitle->setText(hint.title);
    m_hintDetail->setText(hint.detail.value_or(QString()));
    // Hidden when there is no detail, so that the empty label takes no room under the title.
    m_hintDetail->setVisible(hint.detail.has_value());
}

// Turns a model row into a list row by stepping over the divider. With the divider at list row 2,
// model row 1 stays 1 and model row 2 becomes 3; with no divider the two are equal.
int FindSessionsView::listRow(int row) const {
    const int divider = m_divider ? m_list->row(m_divider) : -1;
    return divider >= 0 && row >= divider ? row + 1 : row;
}

FindResultRow* FindSessionsView::rowAt(int row) const {
    return qobject_cast<FindResultRow*>(m_list->itemWidget(m_list->item(listRow(row))));
}

void FindSessionsView::insertRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        auto* const listItem = new QListWidgetItem;
        // A row inserted just where the divider stands lands after it, even if it is a title
        // match; rowsChanged then moves the divider to its proper place.
        m_list->insertItem(listRow(row), listItem);
        buildRow(row, *listItem);
    }
    rowsChanged(first);
}

void FindSessionsView::removeRows(int first, int last) {
    // Goes from the last row to the first so that a removal does not shift the rows still to go.
    // The divider's place is looked up anew each time. takeItem hands over ownership, hence the
    // delete.
    for (int row = last; row >= first; --row)
        delete m_list->takeItem(listRow(row));
    rowsChanged(first);
}

// The list's own model moves the items with their row widgets.
void FindSessionsView::moveRows(int first, int last, int before) {
    m_list->model()->moveRows({}, listRow(first), last - first + 1, {}, listRow(before));
    // Rows between the old and new places shift too, so numbering restarts at the smaller: moving
    // row 4 before row 1 renumbers from 1.
    rowsChanged(std::min(first, before));
}

// A new status or class redraws the row's own widgets; any other change builds the row again.
void FindSessionsView::updateRows(int first, int last, const QList<int>& roles) {
    // An empty role list is Qt's way of saying that anything may have changed, so it counts as a
    // rebuild.
    const bool rebuild = roles.isEmpty() || roles.contains(Qt::DisplayRole) ||
                         roles.contains(FindResultsModel::resultRole) ||
                         roles.contains(FindResultsModel::secondLineRole);
    for (int row = first; row <= last; ++row) {
        if (rebuild)
            buildRow(row, *m_list->item(listRow(row)));
        else
            rowAt(row)->setItem(m_results->entry(row).result);
    }
    // A changed match class can shift the boundary between title and content matches without any
    // row being added or moved.
    if (roles.isEmpty() || roles.contains(FindResultsModel::matchClassRole))
        placeDivider();
}

void FindSessionsView::buildRow(int row, QListWidgetItem& listItem) {
    const FindResultsModel::Entry& entry = m_results->entry(row);
    listItem.setData(Qt::UserRole, entry.result.id);
    listItem.setData(Qt::AccessibleTextRole, entry.title);
    auto* const widget =
        new FindResultRow(row, entry.result, entry.title, entry.secondLine, m_list);
    // The list sizes rows by the item's hint and not by the widget placed on it, so the widget's
    // size is copied over.
    listItem.setSizeHint(widget->sizeHint());
    // Also used on items that already have a widget: the list takes ownership of the new one and
    // disposes of the old.
    m_list->setItemWidget(&listItem, widget);
    // Asks the widget for its item at click time, because updateRows may have given it a newer one
    // since it was built.
    connect(widget, &FindResultRow::clicked, this,
            [this, widget](Qt::KeyboardModifiers modifiers) { act(widget->item(), modifiers); });
}

void FindSessionsView::rowsChanged(int first) {
    placeDivider();
    renumberFrom(first);
    showResultsOrHint();
}

// Rows before the first changed one keep their numbers; every later row may have shifted, so the
// loop runs to the end.
void FindSessionsView::renumberFrom(int first) {
    for (int row = first; row < m_results->rowCount(); ++row)
        rowAt(row)->setIndex(row);
}

// Before the first content match, when a title match comes before it.
void FindSessionsView::placeDivider() {
    // Counts the rows before the first content match. Classes title, title, content give 2, and
    // the divider goes to list row 2. Content alone gives 0 and titles alone give the row count;
    // both mean no divider.
    int split = 0;
    while (split < m_results->rowCount() &&
           m_results->entry(split).result.matchClass != MatchClass::content)
        ++split;
    const int wanted = split > 0 && split < m_results->rowCount() ? split : -1;
    // The divider has exactly that many rows above it when it is in place, so its list row can be
    // compared directly.
    if (wanted == (m_divider ? m_list->row(m_divider) : -1))
        return;
    // Deleting the item also takes it out of the list. From here until the new one is added, list
    // rows equal model rows, so the wanted row needs no conversion.
    delete std::exchange(m_divider, nullptr);
    if (wanted >= 0)
        addContentMatchesDivider(wanted);
}

void FindSessionsView::addContentMatchesDivider(int at) {
    m_divider = new QListWidgetItem;
    m_list->insertItem(at, m_divider);
    m_divider->setData(Qt::UserRole, QString::fromLatin1(contentDividerId));
    // Without flags the divider can be neither selected nor activated.
    m_divider->setFlags(Qt::NoItemFlags);
    auto* const divider = new QWidget(m_list);
    divider->setObjectName(QString::fromLatin1(contentDividerId));
    auto* const layout = new QHBoxLayout(divider);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(8);
    layout->addWidget(
        findSheetCaption(tr("Matches in content"), 0.8, QPalette::PlaceholderText, divider));
    auto* const line = new QFrame(divider);
    line->setFixedHeight(1);
    QColor colour = palette().color(QPalette::PlaceholderText);
    colour.setAlphaF(0.25);
    // The HexArgb form keeps the alpha set above; the default form of the name would drop it and
    // draw a solid line.
    line->setStyleSheet(QStringLiteral("background: %1;").arg(colour.name(QColor::HexArgb)));
    layout->addWidget(line, 1);
    m_divider->setSizeHint(divider->sizeHint());
    m_list->setItemWidget(m_divider, divider);
}

// Gives the result rows in display order and passes over the divider, whose widget is of another
// type.
QList<FindResultRow*> FindSessionsView::rows() const {
    QList<FindResultRow*> shown;
    for (int i = 0; i < m_list->count(); ++i)
        if (auto* const row = qobject_cast<FindResultRow*>(m_list->itemWidget(m_list->item(i))))
            shown.append(row);
    return shown;
}

void FindSessionsView::handleQueryChange(const QString& text) {
    // Replacing the field's text below sends textChanged at once and leads back here; the flag
    // stops the remaining query from being read as a second command.
    if (m_applyingCommand)
        return;
    const std::optional<FindRowCommands::OpenRowCommand> command =
        FindRowCommands::openRowCommand(text);
    if (!command)
        return;
    const QList<UnifiedResult> results = unifiedResults(command->remainingQuery);
    // Command rows count from 1. Row 3 with two results does nothing, and the typed text stays in
    // the field to settle as an ordinary query.
    if (results.size() < command->row)
        return;
    {
        // The flag falls back at the end of this block, before the row is acted on.
        const QScopedValueRollback<bool> applying(m_applyingCommand, true);
        m_queryField->setText(command->remainingQuery);
    }
    act(results[command->row - 1], m_modifiers());
}

void FindSessionsView::activateTop() {
    // Searches the field's present text, since the visible list may still show the query from
    // before the delay. Return right after typing thus opens the top result for what was typed.
    const QList<UnifiedResult> results = unifiedResults(m_queryField->text());
    if (!results.isEmpty())
        act(results.first(), m_modifiers());
}

void FindSessionsView::act(const UnifiedResult& item, Qt::KeyboardModifiers modifiers) {
    // A result is either an open session or a past conversation, so a null here means that
    // detached() is set.
    if (const FindResult* result = item.open())
        open(*result, modifiers);
    else
        recover(*item.detached());
}

void FindSessionsView::open(const FindResult& result, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ControlModifier) {
        openInNewWindow(result);
        return;
    }
    // Sends the target before closing the sheet; the title is passed along only when it differs
    // from the session name.
    Q_EMIT m_windowEvents.openSession(SessionNavigationTarget{
        result.serverId, result.sessionName, result.socketName, findTitleIfDifferent(result)});
    accept();
}

void FindSessionsView::openInNewWindow(const FindResult& result) {
    m_windows.requestOpenSessionWindow(SessionWindowKey{
        result.serverId, result.sessionName, result.socketName, findTitleIfDifferent(result)});
    accept();
}

void FindSessionsView::recover(const DetachedConversationRef& ref) {
    // The conversation travels as a variant under the key "ref", which the receiver must use to
    // get it back.
    Q_EMIT m_windowEvents.requestRecoverDetached(
        QVariantMap{{QStringLiteral("ref"), QVariant::fromValue(ref)}});
    accept();
}

QList<QAction*> FindSessionsView::rowContextMenu(const UnifiedResult& item, QMenu& menu) {
    const QColor ink = palette().color(QPalette::WindowText);
    const auto add = [&](const QString& text, const QString& symbol, auto run) {
        QAction* const action = menu.addAction(IconCatalogue::icon(symbol, ink), text);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    // Items in a braced list are evaluated from left to right, so the menu shows these actions in
    // the order written. Each action holds its own copy of the result, because the row may be
    // rebuilt while the menu is open.
    if (const FindResult* result = item.open())
        return {add(tr("Open in new window"), QStringLiteral("macwindow.badge.plus"),
                    [this, r = *result] { openInNewWindow(r); }),
                add(tr("Open"), QStringLiteral("arrow.right.circle"),
                    [this, r = *result] { open(r, m_modifiers()); })};
    return {add(tr("Reopen conversation"), QStringLiteral("clock.arrow.circlepath"),
                [this, ref = *item.detached()] { recover(ref); })};
}

void FindSessionsView::showRowMenu(const QPoint& at) {
    QListWidgetItem* const listItem = m_list->itemAt(at);
    auto* const row =
        listItem ? qobject_cast<FindResultRow*>(m_list->itemWidget(listItem)) : nullptr;
    // A click on the divider or on the blank space below the rows gets no menu.
    if (!row)
        return;
    QMenu menu(this);
    rowContextMenu(row->item(), menu);
    // The position is relative to the list's viewport, so the viewport must do the mapping to the
    // screen. The call returns once the menu has closed, so the menu can live on the stack.
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

} // namespace pelicarte
