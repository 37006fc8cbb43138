/*
 * Shows one session as a sidebar row and carries out its clicks, keys, menu and drag. State flows
 * one way: currentLook() gathers what the row depends on into a Look, refresh() compares it with
 * the last one, and apply() writes a changed Look into the child widgets, with paintEvent()
 * drawing the background. Input splits three ways in a fixed order: select mode toggles the
 * selection, a disconnected favorite is reconnected first, and other rows open directly.
 * Reconnecting is asynchronous and may outlive the row, so that path works on captured copies and
 * pointers to the shared services, not on the row.
 */
#include "PelicarteKit/screens/groups/PseudoWorkspaceEntryRow.h"

#include "PelicarteKit/discovery/StaleSnapshotsReading.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/icons/StatusDot.h"
#include "PelicarteKit/navigation/SessionDragPayload.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/recovery/FavoriteReconnectionAsking.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/screens/groups/GroupEntriesModel.h"
#include "PelicarteKit/screens/groups/LastActiveText.h"
#include "PelicarteKit/screens/groups/SessionSelectionModel.h"
#include "PelicarteKit/screens/groups/WorkspaceNameOrder.h"
#include "PelicarteKit/screens/sessions/ElidingLabel.h"
#include "PelicarteKit/screens/sessions/FavoriteMenus.h"
#include "PelicarteKit/screens/sessions/SocketBadge.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/ui/StaleSnapshotBanner.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"
#include "PelicarteKit/windows/SessionWindowsReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// The row as one accessible button: its value, hint, selected state and press action are the
// row's own.
class EntryRowAccessible : public QAccessibleWidget {
public:
    explicit EntryRowAccessible(PseudoWorkspaceEntryRow* row)
        : QAccessibleWidget(row, QAccessible::Button) {}

    // Asks the row at each query instead of reading the widget's stored texts, so the answer is
    // current even between two refreshes.
    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name:
            return row()->displayName();
        case QAccessible::Value:
            return row()->accessibilityRowValue();
        case QAccessible::Description:
        case QAccessible::Help:
            return row()->accessibilityHint();
        default:
            return QAccessibleWidget::text(kind);
        }
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // The row stays selectable at all times, but selected is true only in select mode, as
        // isSelectedForBulkOpen() checks the mode first.
        state.selectable = true;
        state.selected = row()->isSelectedForBulkOpen();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        // A press from assistive technology takes the same path as keyboard activation, so it
        // toggles, reconnects or opens as the row's state demands.
        if (action == pressAction())
            row()->activatePrimaryAction();
    }

private:
    PseudoWorkspaceEntryRow* row() const { return static_cast<PseudoWorkspaceEntryRow*>(widget()); }
};

QAccessibleInterface* entryRowAccessible(const QString& className, QObject* object) {
    // Qt asks the factories with the class name of the object, then with those of its base
    // classes; null lets it go on looking. The name must match the class with its namespace, which
    // is also what makes the cast below valid.
    if (className == QLatin1String("pelicarte::PseudoWorkspaceEntryRow") && object->isWidgetType())
        return new EntryRowAccessible(static_cast<PseudoWorkspaceEntryRow*>(object));
    return nullptr;
}

QFont entryRowFont(QFont font, qreal scale, int weight = QFont::Normal) {
    // Expects a font sized in points; one sized in pixels reports -1 here.
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QPixmap entryRowGlyph(const QString& symbol, const QColor& color, int size) {
    return IconCatalogue::icon(symbol, color, size).pixmap(size, size);
}

void setEntryRowTextColor(QLabel& label, const QColor& color) {
    // Changes one role in a copy of the label's palette, so its other colors stay as they were.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

// The text white on the accent of the current row.
const QColor entryRowCurrentText = Qt::white;

} // namespace

PseudoWorkspaceEntryRow::PseudoWorkspaceEntryRow(const Environment& environment,
                                                 const SessionRef& ref, Options options,
                                                 QWidget* parent)
    : SessionLineFrame(parent), m_environment(environment), m_ref(ref),
      m_options(std::move(options)), m_check(new QLabel(this)), m_broken(new QLabel(this)),
      m_badge(new QLabel(this)), m_terminal(new QLabel(this)),
      m_name(new ElidingLabel(Qt::ElideMiddle, this)), m_subtitle(new QLabel(this)),
      m_sleep(new QLabel(this)), m_asOf(new QLabel(this)), m_dot(new StatusDot({}, this)) {
    // A function-local static runs its initializer once, so the first row installs the factory and
    // later rows do not add it again.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(entryRowAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setObjectName(QStringLiteral("pseudoWorkspaceEntryRow"));
    build();
    connect(this, &SessionLineFrame::clicked, this, &PseudoWorkspaceEntryRow::singleClick);
    connect(this, &SessionLineFrame::doubleClicked, this, &PseudoWorkspaceEntryRow::doubleClick);
    connect(this, &SessionLineFrame::menuRequested, this, [this](const QPoint& at) {
        // Built at each request, so the menu matches the entry at that moment. popup() returns at
        // once, which is why the menu has to delete itself on closing.
        QMenu* const menu = buildContextMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    // No look has been applied yet, so this first call fills in the parts that build() only
    // created and placed.
    refresh();
}

// Sets up what stays the same for the row's life: sizes, fixed glyphs, object names and the
// left-to-right order. Texts and visibility that depend on the entry belong in apply().
void PseudoWorkspaceEntryRow::build() {
    m_check->setFixedSize(12, 12);
    m_broken->setPixmap(entryRowGlyph(QStringLiteral("bolt.slash.fill"), Qt::red, 12));
    m_broken->setAccessibleName(tr("Broken connection"));
    m_badge->setObjectName(QStringLiteral("favoriteBadge"));
    m_badge->setFixedSize(16, 16);
    m_terminal->setFixedSize(14, 14);
    m_name->setObjectName(QStringLiteral("pseudoEntryName"));
    m_subtitle->setObjectName(QStringLiteral("pseudoEntrySubtitle"));
    // Subtitles are shown literally; without this QLabel could take one that looks like markup for
    // rich text.
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(entryRowFont(font(), 0.8));
    m_sleep->setPixmap(entryRowGlyph(QStringLiteral("powersleep"),
                                     palette().color(QPalette::PlaceholderText), 12));
    m_sleep->setAccessibleName(tr("Disconnected favorite"));
    m_asOf->setObjectName(QStringLiteral("pseudoEntryAsOf"));
    m_asOf->setTextFormat(Qt::PlainText);
    m_asOf->setFont(entryRowFont(font(), 0.8));

    auto* const names = new QVBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(1);
    names->addWidget(m_name);
    names->addWidget(m_subtitle);
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(6);
    for (QWidget* const part : {static_cast<QWidget*>(m_check), static_cast<QWidget*>(m_broken),
                                static_cast<QWidget*>(m_badge), static_cast<QWidget*>(m_terminal)})
        row->addWidget(part);
    // The names take all the spare width, which keeps the marks after them at the right edge.
    row->addLayout(names, 1);
    row->addWidget(m_sleep);
    row->addWidget(m_asOf);
    row->addWidget(m_dot);
}

// The new options are stored even when the row looks the same, because the menu, the drag and the
// selection read them directly when used.
void PseudoWorkspaceEntryRow::setEntry(const SessionRef& ref, Options options) {
    m_ref = ref;
    m_options = std::move(options);
    refresh();
}

std::optional<int> PseudoWorkspaceEntryRow::favoritePriority() const {
    return m_environment.favorites.starPriority(m_ref.serverId, m_ref.sessionName,
                                                m_ref.socketName);
}

// Decides more than the look: clicks reconnect only when this is true. With showsDisconnectedState
// off, or no live state known for the session, the row counts as connected and a click opens it
// directly.
bool PseudoWorkspaceEntryRow::isDisconnectedFavorite() const {
    if (!m_options.showsDisconnectedState)
        return false;
    const std::optional<FavoriteReconnect::LiveState> live =
        m_environment.favorites.favoriteLiveState(m_ref);
    return live && *live != FavoriteReconnect::LiveState::connected;
}

// With markPriorityOnly, a starred session without a priority shows no badge; without it, any
// starred session does.
bool PseudoWorkspaceEntryRow::showsFavoriteBadge() const {
    return m_options.markStarred &&
           m_environment.favorites.isStarred(m_ref.serverId, m_ref.sessionName, m_ref.socketName) &&
           (!m_options.markPriorityOnly || favoritePriority());
}

bool PseudoWorkspaceEntryRow::isSelectedForBulkOpen() const {
    return m_environment.selection.selectMode().get() &&
           m_environment.selection.isSelected(m_ref.id());
}

bool PseudoWorkspaceEntryRow::isCurrent() const {
    // An absent socket never equals a named one, not even "default".
    const WindowFocus& focus = m_environment.windowFocus;
    return focus.serverId().get() == m_ref.serverId &&
           focus.sessionName().get() == m_ref.sessionName &&
           focus.socketName().get() == m_ref.socketName;
}

QString PseudoWorkspaceEntryRow::displayName() const {
    return displayNameOf(isDisconnectedFavorite());
}

// An override that is not empty wins, then the session's label. The remembered title is used only
// for a disconnected favorite whose label is just the session name: "main" labelled "main" takes
// the title if there is one, while "main" labelled "Build" stays "Build". The state is passed in
// so that currentLook() can look it up once for both the name and the help.
QString PseudoWorkspaceEntryRow::displayNameOf(bool disconnected) const {
    if (m_options.labelOverride && !m_options.labelOverride->isEmpty())
        return *m_options.labelOverride;
    WorkspaceItem item;
    item.serverId = m_ref.serverId;
    item.tmuxSessionName = m_ref.sessionName;
    item.socketName = m_ref.socketName;
    const QString label = m_environment.labels.displayLabel(item);
    if (label == m_ref.sessionName && disconnected)
        return m_environment.favorites.rememberedFavoriteTitle(m_ref).value_or(label);
    return label;
}

SessionNavigationTarget PseudoWorkspaceEntryRow::navigationTarget() const {
    const QString name = displayName();
    // The target carries a title only when it says more than the session name.
    return {m_ref.serverId, m_ref.sessionName, m_ref.socketName,
            name == m_ref.sessionName ? std::nullopt : std::optional(name)};
}

QString PseudoWorkspaceEntryRow::disconnectedFavoriteHelp() const {
    return disconnectedHelpOf(isDisconnectedFavorite());
}

QString PseudoWorkspaceEntryRow::disconnectedHelpOf(bool disconnected) const {
    if (!disconnected)
        return {};
    // The time is worded relative to the moment of the call, so the text changes as time passes
    // even if the favorite does not.
    if (const std::optional<QDateTime> seen =
            m_environment.favorites.disconnectedFavoriteLastSeen(m_ref))
        return tr("Disconnected (last active ") +
               LastActiveText::relative(*seen, QDateTime::currentDateTime()) +
               tr("). Click to reconnect and resume the conversation.");
    return tr("Disconnected. Click to reconnect and resume the conversation.");
}

// Joins the facts that sighted users get from glyphs, colors and badges into one spoken line. Each
// part is left out when it does not apply, so an ordinary row may yield an empty string.
QString PseudoWorkspaceEntryRow::accessibilityRowValue() const {
    QStringList parts;
    if (isCurrent())
        parts << tr("Current session");
    if (m_environment.windows.hasOpenSessionWindow(m_ref.serverId, m_ref.sessionName,
                                                   m_ref.socketName))
        parts << tr("Open in a window");
    if (m_options.isBroken)
        parts << tr("Broken connection");
    if (isDisconnectedFavorite())
        parts << tr("Disconnected favorite");
    if (showsFavoriteBadge()) {
        // One or the other: a priority already implies the star.
        if (const std::optional<int> priority = favoritePriority())
            parts << tr("Priority ") + QString::number(*priority) + tr(" favorite");
        else
            parts << tr("Starred");
    }
    if (m_ref.state)
        parts << StatusDot::stateSentence(*m_ref.state);
    if (const std::optional<QDateTime> since = staleSince())
        parts << StaleSnapshotBanner::asOf(*since);
    const qint64 count = m_environment.labels.sessionRunningSubagentCount(
        m_ref.serverId, m_ref.sessionName, m_ref.socketName);
    // An exact count is preferred; the sampled set only tells that some are running. A count of 1
    // gives "1 sub-agent still running", 3 gives "3 sub-agents still running", and 0 with the
    // session in the set gives the text without a number.
    if (count >= 1)
        parts << QString::number(count) + (count == 1 ? tr(" sub-agent") : tr(" sub-agents")) +
                     tr(" still running");
    else if (m_environment.statusSampling.sessionsWithRunningSubagents().get().contains(
                 {m_ref.serverId, m_ref.sessionName, m_ref.socketName}))
        parts << tr("Sub-agents still running");
    if (m_environment.selection.selectMode().get())
        parts << (isSelectedForBulkOpen() ? tr("Selected") : tr("Not selected"));
    if (m_ref.socketName && !m_ref.socketName->isEmpty())
        parts << tr("Socket ") + *m_ref.socketName;
    if (m_options.subtitle && !m_options.subtitle->isEmpty())
        parts << *m_options.subtitle;
    return parts.join(QStringLiteral(", "));
}

// Staleness is kept per server, so the rows of one server go stale together and show the same
// time.
std::optional<QDateTime> PseudoWorkspaceEntryRow::staleSince() const {
    const QHash<QUuid, QDateTime>& stale = m_environment.staleSnapshots.staleSnapshotSince().get();
    if (const auto since = stale.constFind(m_ref.serverId); since != stale.cend())
        return *since;
    return std::nullopt;
}

QString PseudoWorkspaceEntryRow::accessibilityHint() const {
    return m_environment.selection.selectMode().get() ? tr("Toggle selection") : tr("Open session");
}

// Cheap to call often, since an unchanged look touches no widget. This makes Look the full list of
// inputs: a new value used by apply() must also be a member compared there, or a change in it
// alone would end at the early return.
void PseudoWorkspaceEntryRow::refresh() {
    Look look = currentLook();
    if (m_look && *m_look == look)
        return;
    // Applied before it is moved from; the move may leave its strings and lists empty.
    apply(look);
    m_look = std::move(look);
    update();
}

PseudoWorkspaceEntryRow::Look PseudoWorkspaceEntryRow::currentLook() const {
    const SessionStateKey key{m_ref.serverId, m_ref.sessionName, m_ref.socketName};
    Look look;
    look.current = isCurrent();
    look.disconnected = isDisconnectedFavorite();
    look.selecting = m_environment.selection.selectMode().get();
    // Tied to select mode, so a selection that is not on display cannot cause a redraw.
    look.ticked = look.selecting && m_environment.selection.isSelected(m_ref.id());
    look.badge = showsFavoriteBadge();
    // Likewise empty without a badge, so a priority that is not shown does not make two looks
    // differ.
    look.priority = look.badge ? favoritePriority() : std::nullopt;
    look.ownWindow = m_environment.windows.hasOpenSessionWindow(m_ref.serverId, m_ref.sessionName,
                                                                m_ref.socketName);
    look.name = displayNameOf(look.disconnected);
    // An absent and an empty socket name become the same look, as neither gets a badge.
    look.socket = m_ref.socketName.value_or(QString());
    // Contains the worded last activity, so a refresh after "3 hours ago" has become "4 hours ago"
    // finds a new look and updates the tooltip.
    look.help = disconnectedHelpOf(look.disconnected);
    look.dot = {m_ref.state, SessionRowKind::active,
                m_environment.statusSampling.sessionsWithRunningSubagents().get().contains(key),
                static_cast<int>(m_environment.labels.sessionRunningSubagentCount(
                    m_ref.serverId, m_ref.sessionName, m_ref.socketName))};
    look.isBroken = m_options.isBroken;
    look.subtitle = m_options.subtitle;
    look.staleSince = staleSince();
    return look;
}

void PseudoWorkspaceEntryRow::apply(const Look& look) {
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // Kept for paintEvent(), so the accent background and the white text set below come from the
    // same look.
    m_current = look.current;
    m_check->setVisible(look.selecting);
    if (look.selecting)
        m_check->setPixmap(entryRowGlyph(
            look.ticked ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
            look.ticked ? IconCatalogue::accent(palette()) : secondary, 12));
    m_broken->setVisible(look.isBroken);
    m_badge->setVisible(look.badge);
    if (look.badge) {
        m_badge->setPixmap(favoriteBadgePixmap(look.priority, devicePixelRatioF()));
        const QString number = look.priority ? QString::number(*look.priority) : QString();
        // The badge reads "Priority 2" to assistive technology and "Priority 2 favorite" in its
        // tooltip; without a number both fall back to the starred wording.
        m_badge->setAccessibleName(look.priority ? tr("Priority ") + number : tr("Starred"));
        m_badge->setToolTip(look.priority ? tr("Priority ") + number + tr(" favorite")
                                          : tr("Starred — also in More favorites"));
    }
    // The current row is filled with the accent color, so its texts and terminal glyph turn white
    // to stay readable.
    const QColor text = look.current ? entryRowCurrentText : palette().color(QPalette::WindowText);
    m_terminal->setPixmap(entryRowGlyph(
        look.ownWindow ? QStringLiteral("terminal.fill") : QStringLiteral("terminal"), text, 14));

    m_name->setFullText(look.name);
    m_name->setFont(entryRowFont(font(), 0.95, look.current ? QFont::DemiBold : QFont::Normal));
    setEntryRowTextColor(*m_name, text);
    const bool twoLines = look.subtitle && !look.subtitle->isEmpty();
    m_subtitle->setVisible(twoLines);
    m_subtitle->setText(twoLines ? *look.subtitle : QString());
    setEntryRowTextColor(*m_subtitle, look.current ? entryRowCurrentText : secondary);
    // Depends on whether a subtitle is present, not on its text: an empty one hides the second
    // line but still keeps the height of 44.
    setMinimumHeight(look.subtitle ? 44 : 32);
    applySocket(look.socket);

    m_sleep->setVisible(look.disconnected);
    m_sleep->setToolTip(look.help);
    m_asOf->setVisible(look.staleSince.has_value());
    m_asOf->setText(look.staleSince ? StaleSnapshotBanner::asOf(*look.staleSince) : QString());
    setEntryRowTextColor(*m_asOf, look.current ? entryRowCurrentText : secondary);
    m_dot->setInputs(look.dot);
    // One line for each condition that holds, with the window hint last. The help for a
    // disconnected favorite is not among them; it sits on the sleep glyph.
    QStringList help;
    if (look.isBroken)
        help << tr("This session's link to the server dropped or the agent quit. Click to reopen "
                   "and reconnect.");
    if (look.staleSince)
        help << StaleSnapshotBanner::message(*look.staleSince);
    help << ownWindowHint();
    setToolTip(help.join(QLatin1Char('\n')));
    setAccessibleName(look.name);
    setAccessibleDescription(accessibilityHint());
    // Dimmed while its connection is gone or its state is a snapshot, unless it is the one shown.
    const bool dimmed =
        (look.isBroken || look.disconnected || look.staleSince.has_value()) && !look.current;
    // The effect is made when the row becomes dimmed and reused while it stays so. The widget owns
    // it, and setGraphicsEffect(nullptr) deletes it, so the member has to be cleared at the same
    // time or it would point to a deleted object.
    if (dimmed && !m_dimming) {
        m_dimming = new QGraphicsOpacityEffect(this);
        m_dimming->setOpacity(0.7);
        setGraphicsEffect(m_dimming);
    } else if (!dimmed && m_dimming) {
        setGraphicsEffect(nullptr);
        m_dimming = nullptr;
    }
}

// Exists only while there is a name to show. The same name keeps the badge, another one replaces
// it, and an empty one just removes it.
void PseudoWorkspaceEntryRow::applySocket(const QString& socket) {
    if (m_socket && m_socket->text() == socket)
        return;
    delete m_socket;
    m_socket = nullptr;
    if (socket.isEmpty())
        return;
    m_socket = new SocketBadge(socket, this);
    // The cast relies on build() having given the row a QHBoxLayout. The index is looked up after
    // the old badge is gone, since its deletion shifts the items behind it.
    auto* const row = static_cast<QHBoxLayout*>(layout());
    row->insertWidget(row->indexOf(m_sleep), m_socket);
}

QPixmap PseudoWorkspaceEntryRow::favoriteBadgePixmap(std::optional<int> priority,
                                                     qreal devicePixelRatio) {
    // Sized in device pixels but painted in 16 by 16 logical units: at a ratio of 2 the pixmap has
    // 32 by 32 pixels, and the coordinates below stay the same.
    QPixmap pixmap(QSize(16, 16) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (priority) {
        // Half of the 1.5 wide pen falls outside the ellipse, so the rim runs from 0.75 - 0.75 = 0
        // to 15.25 + 0.75 = 16 and just fits.
        const QRectF disc(0.75, 0.75, 14.5, 14.5);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(QColor(0xff, 0xcc, 0x00));
        painter.drawEllipse(disc);
        QFont digit = QApplication::font();
        digit.setPixelSize(11);
        digit.setWeight(QFont::Black);
        painter.setFont(digit);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QString::number(*priority));
        return pixmap;
    }
    // The larger white star lies under the yellow one and shows as a rim around it.
    IconCatalogue::paint(painter, QRectF(1, 1, 14, 14), QStringLiteral("star.fill"), Qt::white);
    IconCatalogue::paint(painter, QRectF(3, 3, 10, 10), QStringLiteral("star.fill"),
                         QColor(0xff, 0xcc, 0x00));
    return pixmap;
}

// Draws beneath the child widgets, which Qt paints after their parent. The fill of the current row
// takes precedence over the focus ring, so a current row with focus shows no ring.
void PseudoWorkspaceEntryRow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = IconCatalogue::accent(palette());
    // Inset by half a pixel so that the outline of width 1 covers whole pixels: in a row 100 wide
    // it runs from 0.5 to 99.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_current) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(box, 5, 5);
    } else if (hasFocus()) {
        painter.setPen(QPen(accent, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 5, 5);
    }
    if (m_options.isBroken) {
        painter.setPen(QPen(Qt::red, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(0.75, 1, 5, height() - 2), 1.5, 1.5);
    }
    SessionLineFrame::paintEvent(event);
}

QList<SessionRef> PseudoWorkspaceEntryRow::selectionGroup() const {
    // The whole list in its shown order is what a Shift range runs over; a row without a list
    // model is a group of its own.
    return m_options.shownInOrder ? m_options.shownInOrder->entries() : QList<SessionRef>{m_ref};
}

void PseudoWorkspaceEntryRow::toggleSelection(bool shiftDown) {
    m_environment.selection.toggle(m_ref, selectionGroup(), m_options.selectionGroupKey, shiftDown);
}

// Modifiers are ignored: opening in a new window with Ctrl is for clicks only.
void PseudoWorkspaceEntryRow::keyActivated(Qt::KeyboardModifiers) {
    activatePrimaryAction();
}

SingleOrDoubleClick::Timing PseudoWorkspaceEntryRow::clickTiming() const {
    return m_environment.selection.selectMode().get() ? SingleOrDoubleClick::Timing::waiting
                                                      : SessionLineFrame::clickTiming();
}

// Select mode is checked first, so marking a disconnected favorite for opening does not start a
// reconnection.
void PseudoWorkspaceEntryRow::activatePrimaryAction() {
    if (m_environment.selection.selectMode().get())
        toggleSelection(false);
    else if (isDisconnectedFavorite())
        reconnectAndOpenFavorite();
    else
        postOpenSession();
}

// Shift counts only in select mode. Ctrl counts only for a session that needs no reconnecting; a
// disconnected favorite takes the same route with or without it.
void PseudoWorkspaceEntryRow::singleClick(Qt::KeyboardModifiers modifiers) {
    if (m_environment.selection.selectMode().get())
        toggleSelection(modifiers & Qt::ShiftModifier);
    else if (isDisconnectedFavorite())
        reconnectAndOpenFavorite();
    // Ctrl stands for the other desktop's Command key.
    else if (modifiers & Qt::ControlModifier)
        openInNewWindow(navigationTarget());
    else
        activatePrimaryAction();
}

void PseudoWorkspaceEntryRow::doubleClick() {
    // Select mode leaves the choice to single clicks, so a double click opens nothing.
    if (m_environment.selection.selectMode().get())
        return;
    if (isDisconnectedFavorite())
        reconnectAndOpenFavoriteInNewWindow();
    else
        openInNewWindow(navigationTarget());
}

void PseudoWorkspaceEntryRow::postOpenSession() {
    Q_EMIT m_environment.windowEvents.openSession(navigationTarget());
}

// Gets everything through its arguments and uses no row, so a reconnection can call it after the
// row is gone. The callback may be empty; the expand request goes out either way, after the
// callback.
void PseudoWorkspaceEntryRow::openSessionWindow(SessionWindowsAsking& windows,
                                                const OpenWindow& openWindow,
                                                const SessionNavigationTarget& target) {
    const SessionWindowKey key{target.serverId, target.sessionName, target.socketName,
                               target.title};
    if (openWindow)
        openWindow(key);
    windows.requestExpandSessionWindow(key);
}

void PseudoWorkspaceEntryRow::openInNewWindow(const SessionNavigationTarget& target) {
    openSessionWindow(m_environment.windowsAsking, m_environment.openWindow, target);
}

void PseudoWorkspaceEntryRow::reconnectThen(
    std::function<void(SessionWindowsAsking&, const SessionNavigationTarget&)> open) {
    // Not the row's: it runs on when the row is rebuilt meanwhile. A second activation while one
    // runs gets nothing back from the reconnection, in this window or another. The windows go with
    // the reconnection, whose run ends in an error when it goes meanwhile.
    TaskHandle::start([reconnection = &m_environment.reconnection,
                       windows = &m_environment.windowsAsking, ref = m_ref,
                       open = std::move(open)](CancellationToken) -> QCoro::Task<void> {
        // Declared outside the try block so that open() runs outside it too: a failed reconnection
        // ends quietly here, but an exception from open() is not swallowed with it.
        std::optional<SessionRef> opened;
        try {
            opened = co_await reconnection->reconnectFavorite(ref);
        } catch (const std::exception&) {
            co_return;
        }
        // An empty result opens nothing. The target is built from the session that came back, not
        // from the one asked for, and has no title.
        if (opened)
            open(*windows,
                 {opened->serverId, opened->sessionName, opened->socketName, std::nullopt});
    });
}

void PseudoWorkspaceEntryRow::reconnectAndOpenFavorite() {
    // The window can close while the reconnection runs; the guarded pointer is then null and
    // nothing is emitted.
    reconnectThen([bus = QPointer<WindowEventBus>(&m_environment.windowEvents)](
                      SessionWindowsAsking&, const SessionNavigationTarget& target) {
        if (bus)
            Q_EMIT bus->openSession(target);
    });
}

void PseudoWorkspaceEntryRow::reconnectAndOpenFavoriteInNewWindow() {
    // The callback is copied, because the row and its environment may be gone when the session is
    // back.
    reconnectThen([openWindow = m_environment.openWindow](SessionWindowsAsking& windows,
                                                          const SessionNavigationTarget& target) {
        openSessionWindow(windows, openWindow, target);
    });
}

// The caller owns the menu through the parent it passes and decides when it is deleted. Entries
// that the options add come last.
QMenu* PseudoWorkspaceEntryRow::buildContextMenu(QWidget* parent) {
    auto* const menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("pseudoEntryMenu"));
    const QColor ink = palette().color(QPalette::WindowText);
    const auto item = [&](const QString& text, const QString& symbol, auto action) {
        QAction* const added = menu->addAction(IconCatalogue::icon(symbol, ink), text);
        // The row is the context object, so the connection ends with it and an action cannot call
        // into a deleted row.
        connect(added, &QAction::triggered, this, action);
    };
    // A copy, so the actions using it keep to the session the menu was opened for. Those that go
    // through the row read its entry when triggered.
    const SessionRef ref = m_ref;
    WindowEventBus& bus = m_environment.windowEvents;
    const auto sessionInfo = [ref] {
        return WindowRequestInfo::session(ref.serverId, ref.sessionName, ref.socketName);
    };
    item(tr("Open in new window"), QStringLiteral("macwindow.badge.plus"), [this] {
        const SessionNavigationTarget target = navigationTarget();
        openInNewWindow({m_ref.serverId, m_ref.sessionName, m_ref.socketName, target.title});
    });
    item(tr("Open terminal"), QStringLiteral("arrow.right.circle"), [this] { postOpenSession(); });
    item(tr("Refresh terminal"), QStringLiteral("arrow.triangle.2.circlepath"),
         [&bus, sessionInfo] { Q_EMIT bus.requestRefreshSession(sessionInfo()); });
    item(tr("Fix display"), QStringLiteral("rectangle.stack.badge.minus"),
         [&bus, sessionInfo] { Q_EMIT bus.requestFixDisplaySession(sessionInfo()); });
    menu->addSeparator();
    menu->addMenu(FavoriteMenus::priorityMenu(m_environment.favorites,
                                              m_environment.favoritesAsking, ref.serverId,
                                              ref.sessionName, ref.socketName, menu));
    if (m_options.allowsWorkspaceFiling) {
        menu->addSeparator();
        addMoveToMenu(*menu);
    }
    menu->addSeparator();
    item(tr("Reconnect this conversation in a new terminal"),
         QStringLiteral("arrow.clockwise.circle.fill"),
         [&bus, sessionInfo] { Q_EMIT bus.requestQuickRecoverSession(sessionInfo()); });
    // Names only the server, since the conversation is still to be picked.
    item(tr("Pick a saved conversation to recover…"), QStringLiteral("arrow.clockwise.circle"),
         [&bus, serverId = ref.serverId] {
             Q_EMIT bus.requestRecoverSession({{WindowRequestInfo::serverIdKey, serverId}});
         });
    if (m_options.contextItems) {
        // A scratch menu, which shows whether there is anything to add before a separator is
        // placed. It deletes what it owns at the end of this block, so the entries have to change
        // parents first.
        QMenu extra;
        m_options.contextItems(extra, ref);
        if (!extra.actions().isEmpty()) {
            menu->addSeparator();
            for (QAction* const action : extra.actions()) {
                // The action of a submenu belongs to that submenu, so the submenu itself is moved.
                // Its window flags are passed along because setParent() without them would turn
                // the popup into an embedded widget.
                if (QMenu* const submenu = action->menu())
                    submenu->setParent(menu, submenu->windowFlags());
                else
                    action->setParent(menu);
                menu->addAction(action);
            }
        }
    }
    return menu;
}

void PseudoWorkspaceEntryRow::addMoveToMenu(QMenu& menu) {
    const QList<Workspace> workspaces =
        WorkspaceNameOrder::sorted(m_environment.workspaces.workspaces().get());
    // With no workspaces there is no submenu. The separators around the gap then meet, and QMenu
    // by default shows neighbouring separators as one.
    if (workspaces.isEmpty())
        return;
    QMenu* const moveTo = menu.addMenu(tr("Move to"));
    moveTo->setObjectName(QStringLiteral("pseudoEntryMoveTo"));
    for (const Workspace& workspace : workspaces)
        connect(moveTo->addAction(workspace.name), &QAction::triggered, this,
                [this, id = workspace.id] {
                    m_environment.workspacesAsking.fileAsAsked(navigationTarget(), id,
                                                               m_environment.otherTerminals);
                });
}

// The same option that adds the "Move to" menu also allows dragging, so a row can be filed both
// ways or not at all.
std::optional<AdditiveSessionTarget> PseudoWorkspaceEntryRow::filingPayload() const {
    if (!m_options.allowsWorkspaceFiling)
        return std::nullopt;
    return AdditiveSessionTarget{m_ref.serverId, m_ref.sessionName, m_ref.socketName,
                                 navigationTarget().title};
}

std::unique_ptr<QMimeData> PseudoWorkspaceEntryRow::dragData() const {
    const std::optional<AdditiveSessionTarget> payload = filingPayload();
    // Null means that this row has nothing to drag.
    return payload ? SessionDragPayload::mimeData(*payload) : nullptr;
}

} // namespace pelicarte
