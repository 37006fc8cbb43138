/*
 * Shows a wrapping row of chips with counts and, under it, the contents of the one chip that is
 * selected. A tap works out the next selection, stores it and calls refresh(), which is the single
 * path that brings the widgets up to date: it reads the session lists once, restyles the chips
 * that changed, then fills or empties the open group. Session chips share one set of rows, while
 * detached conversations have a list widget of their own in the same place. The chip whose rows
 * are showing is remembered, because row options and the choice of what to read again depend on
 * it.
 */
#include "PelicarteKit/screens/groups/CompactSpecialGroupsBar.h"

#include "PelicarteKit/detached/DetachedConversationsReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/screens/groups/CompactDetachedList.h"
#include "PelicarteKit/screens/groups/WrappingHStack.h"
#include "PelicarteKit/sessiongroups/SessionGroupsReading.h"
#include "PelicarteKit/ui/WindowEventBus.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

// Works out a tap without touching any widget. Tapping the selected chip leaves nextSelection
// empty, which closes it; any other tap selects the tapped chip, so at most one is open. The
// overview is chosen from the tapped kind alone: with inProgress open, tapping it again gives no
// next selection but still its group overview.
CompactSpecialChipTapResult
compactSpecialChipTapResult(std::optional<PseudoWorkspaceKind> currentSelection,
                            PseudoWorkspaceKind tapped) {
    CompactSpecialChipTapResult result;
    if (currentSelection != tapped)
        result.nextSelection = tapped;
    switch (tapped) {
    case PseudoWorkspaceKind::waitingForYou:
        result.overviewSelection = SidebarSelection::waitingForYouSummary();
        break;
    case PseudoWorkspaceKind::detachedConversations:
    case PseudoWorkspaceKind::tags:
    case PseudoWorkspaceKind::deputies:
        break;
    // Attention needed, rate limited, in progress and broken connections end up here; of the bar's
    // six chips only the detached one asks for no overview.
    default:
        result.overviewSelection = SidebarSelection::groupOverview(tapped);
    }
    return result;
}

namespace {

// The base must be sized in points, since pointSizeF() is -1 for a font sized in pixels. A 10 pt
// base with factor 0.85 gives 8.5 pt. Bold is set either way, so a bold base comes out regular
// unless bold is passed.
QFont scaledFont(const QFont& base, qreal factor, bool bold = false) {
    QFont font = base;
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// Gives the #AARRGGBB form for use in a style sheet: pure red at 0.9 becomes #e6ff0000.
QString rgba(QColor color, qreal opacity) {
    color.setAlphaF(float(opacity));
    return color.name(QColor::HexArgb);
}

} // namespace

// The first two chips exist only while their count is above zero; the other four are always there,
// even at zero. All counts at zero give four chips, and two sessions needing attention give five,
// with that chip in front.
QList<CompactSpecialGroupsBar::ChipEntry> CompactSpecialGroupsBar::chipsFor(const Counts& counts) {
    using Kind = PseudoWorkspaceKind;
    QList<ChipEntry> chips;
    if (counts.attentionNeeded > 0)
        chips.append({Kind::attentionNeeded, tr("Attention needed"), tr("Attention"),
                      QStringLiteral("exclamationmark.octagon.fill"), QColor(Qt::red),
                      counts.attentionNeeded});
    if (counts.rateLimited > 0)
        chips.append({Kind::rateLimited, tr("Rate limited"), tr("Rate limited"),
                      QStringLiteral("hourglass"), QColor(0xaf, 0x52, 0xde), counts.rateLimited});
    chips.append({Kind::waitingForYou, tr("Waiting for you"), tr("Waiting"),
                  QStringLiteral("person.crop.circle.badge.exclamationmark"),
                  QColor(0xff, 0x95, 0x00), counts.needingYou});
    chips.append({Kind::inProgress, tr("In progress"), tr("In progress"),
                  QStringLiteral("circle.dotted"), QColor(0xff, 0xcc, 0x00), counts.inProgress});
    chips.append({Kind::brokenConnections, tr("Broken connections"), tr("Broken"),
                  QStringLiteral("bolt.horizontal.icloud"), QColor(Qt::red),
                  counts.brokenConnections});
    chips.append({Kind::detachedConversations, tr("Detached conversations"), tr("Detached"),
                  QStringLiteral("tray.full"), QColor(Qt::gray), counts.detachedConversations});
    return chips;
}

// C++ initialises members in the order the class declares them, not the order written here.
// m_detachedList and m_rows use m_openGroup, and m_rows also uses m_rowsLayout, so those two must
// be declared before their users.
CompactSpecialGroupsBar::CompactSpecialGroupsBar(
    const PseudoWorkspaceEntryRow::Environment& environment, const SessionGroupsReading& groups,
    const DetachedConversationsReading& detached, std::optional<PseudoWorkspaceKind>& selected,
    DetachedConversationsRow::Actions detachedActions, QWidget* parent)
    : QWidget(parent), m_groups(groups), m_detached(detached),
      m_windowEvents(environment.windowEvents), m_selected(selected),
      m_openGroup(new QWidget(this)),
      m_detachedList(new CompactDetachedList(detached, std::move(detachedActions),
                                             detachedDefaultVisibleCount, m_openGroup)),
      m_rowsLayout(new QVBoxLayout),
      m_rows(
          environment, [this](const SessionRef& ref) { return rowOptions(ref); }, m_openGroup,
          m_rowsLayout) {
    setObjectName(QStringLiteral("compactSpecialGroupsBar"));
    auto* const chipRow = new QWidget(this);
    m_chipRow = new WrappingHStack(6, 6, chipRow);
    // Every chip gets its button now, in the order chipsFor() lists them; later only visibility
    // changes. A kind added to chipsFor() needs a button here too, because refresh() dereferences
    // the one it looks up.
    for (const PseudoWorkspaceKind kind :
         {PseudoWorkspaceKind::attentionNeeded, PseudoWorkspaceKind::rateLimited,
          PseudoWorkspaceKind::waitingForYou, PseudoWorkspaceKind::inProgress,
          PseudoWorkspaceKind::brokenConnections, PseudoWorkspaceKind::detachedConversations})
        m_chipRow->addWidget(makeChip(kind));

    auto* const divider = new QFrame(m_openGroup);
    divider->setFrameShape(QFrame::HLine);
    divider->setForegroundRole(QPalette::Mid);
    auto* const heading = new QWidget(m_openGroup);
    m_headingIcon = new QLabel(heading);
    m_heading = new QLabel(heading);
    QFont semibold = m_heading->font();
    semibold.setWeight(QFont::DemiBold);
    m_heading->setFont(semibold);
    m_headingCount = new QLabel(heading);
    m_headingCount->setFont(scaledFont(font(), 0.85));
    m_headingCount->setForegroundRole(QPalette::PlaceholderText);
    auto* const headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(2, 0, 2, 0);
    headingLayout->setSpacing(6);
    headingLayout->addWidget(m_headingIcon);
    headingLayout->addWidget(m_heading);
    headingLayout->addStretch(1);
    headingLayout->addWidget(m_headingCount);
    m_emptyHint = new QLabel(m_openGroup);
    m_emptyHint->setFont(scaledFont(font(), 0.9));
    m_emptyHint->setForegroundRole(QPalette::PlaceholderText);
    m_emptyHint->setContentsMargins(4, 0, 0, 0);
    m_emptyHint->setWordWrap(true);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    auto* const openLayout = new QVBoxLayout(m_openGroup);
    openLayout->setContentsMargins(0, 0, 0, 0);
    openLayout->setSpacing(6);
    openLayout->addWidget(divider);
    openLayout->addWidget(heading);
    openLayout->addWidget(m_emptyHint);
    openLayout->addWidget(m_detachedList);
    openLayout->addLayout(m_rowsLayout);

    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(6);
    layout->addWidget(chipRow);
    layout->addWidget(m_openGroup);
    // Must come last: it uses the chip buttons, the heading labels and the empty hint created
    // above.
    refresh();
}

QPushButton* CompactSpecialGroupsBar::makeChip(PseudoWorkspaceKind kind) {
    auto* const button = new QPushButton(this);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFont(scaledFont(font(), 0.85));
    connect(button, &QPushButton::clicked, this, [this, kind] { tapChip(kind); });
    m_buttons.insert(kind, button);
    return button;
}

CompactSpecialGroupsBar::Lists CompactSpecialGroupsBar::currentLists() const {
    Lists lists;
    lists.attentionNeeded = m_groups.attentionNeededSessions();
    lists.rateLimited = m_groups.rateLimitedSessions();
    lists.needingYou = m_groups.sessionsNeedingYou();
    lists.inProgress = m_groups.inProgressSessions();
    lists.brokenConnections = m_groups.brokenConnectionSessions();
    return lists;
}

QList<CompactSpecialGroupsBar::ChipEntry>
CompactSpecialGroupsBar::chipsOf(const Lists& lists) const {
    Counts counts;
    counts.attentionNeeded = lists.attentionNeeded.size();
    counts.rateLimited = lists.rateLimited.size();
    counts.needingYou = lists.needingYou.size();
    counts.inProgress = lists.inProgress.size();
    counts.brokenConnections = lists.brokenConnections.size();
    // Detached conversations are not sessions and have no place in Lists, so their count comes
    // from the other source.
    counts.detachedConversations = m_detached.detachedClaudeSessions().get().size();
    return chipsFor(counts);
}

QList<CompactSpecialGroupsBar::ChipEntry> CompactSpecialGroupsBar::chips() const {
    return chipsOf(currentLists());
}

QList<SessionRef> CompactSpecialGroupsBar::Lists::of(PseudoWorkspaceKind kind) const {
    switch (kind) {
    case PseudoWorkspaceKind::attentionNeeded:
        return attentionNeeded;
    case PseudoWorkspaceKind::rateLimited:
        return rateLimited;
    case PseudoWorkspaceKind::waitingForYou:
        return needingYou;
    case PseudoWorkspaceKind::inProgress:
        return inProgress;
    case PseudoWorkspaceKind::brokenConnections:
        return brokenConnections;
    default:
        // The detached chip takes this branch, so the shared session rows are emptied while its
        // own list is showing.
        return {};
    }
}

QList<SessionRef> CompactSpecialGroupsBar::entries(PseudoWorkspaceKind kind) const {
    return currentLists().of(kind);
}

// Worked out from the current counts, not from which buttons are visible, so it can differ from
// the screen until the next refresh().
QList<QPushButton*> CompactSpecialGroupsBar::shownChipButtons() const {
    QList<QPushButton*> shown;
    for (const ChipEntry& chip : chips())
        shown.append(m_buttons.value(chip.id));
    return shown;
}

void CompactSpecialGroupsBar::tapChip(PseudoWorkspaceKind kind) {
    const CompactSpecialChipTapResult result = compactSpecialChipTapResult(m_selected, kind);
    // The selection is stored and the bar refreshed before the event goes out, so a directly
    // connected listener that looks at the bar finds the new state.
    m_selected = result.nextSelection;
    refresh();
    if (result.overviewSelection)
        Q_EMIT m_windowEvents.openSidebar(WindowRequestInfo::selection(*result.overviewSelection));
}

void CompactSpecialGroupsBar::styleChip(QPushButton& button, const ChipEntry& chip,
                                        bool isSelected) const {
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QColor text = isSelected ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    button.setIcon(IconCatalogue::icon(chip.systemImage, isSelected ? text : chip.accent, 12));
    button.setText(chip.count > 0
                       ? chip.shortTitle + QStringLiteral("  ") + QString::number(chip.count)
                       : chip.shortTitle);
    button.setToolTip(chip.title);
    button.setAccessibleName(chip.title);
    button.setAccessibleDescription(chip.count > 0 ? QString::number(chip.count) : QString());
    button.setStyleSheet(
        QStringLiteral("QPushButton { padding: 5px 8px; border: none; border-radius: 7px; "
                       "background: %1; color: %2; } QPushButton:focus { border: 1px solid %3; }")
            .arg(isSelected ? rgba(chip.accent, 0.9) : rgba(secondary, 0.1),
                 text.name(QColor::HexArgb), palette().color(QPalette::Highlight).name()));
}

void CompactSpecialGroupsBar::refresh(const GroupEntriesModel::Reread& reread) {
    // Each group once per refresh: the counts and the open list share them.
    const Lists lists = currentLists();
    const QList<ChipEntry> specs = chipsOf(lists);
    const ChipEntry* open = nullptr;
    QSet<PseudoWorkspaceKind> shown;
    bool relayout = false;
    for (const ChipEntry& chip : specs) {
        const bool isSelected = m_selected == chip.id;
        // Points into specs, which outlives its last use below. If the selected chip drops out, as
        // when the last rate limited session clears, open stays null and the group hides, but
        // m_selected is kept: the group opens again by itself when that chip returns.
        if (isSelected && !open)
            open = &chip;
        shown.insert(chip.id);
        // Holds what the styling depends on, including the palette's cache key, so a theme change
        // restyles chips whose counts stayed the same. Unchanged chips skip setStyleSheet(), which
        // makes Qt work out the button's style again.
        const ChipLook look{chip, isSelected, palette().cacheKey()};
        if (const auto last = m_chipLooks.constFind(chip.id);
            last == m_chipLooks.cend() || *last != look) {
            styleChip(*m_buttons.value(chip.id), chip, isSelected);
            m_chipLooks.insert(chip.id, look);
            relayout = true;
        }
    }
    // Equality here means a mismatch: a hidden button that belongs in the row gives true == true
    // and is switched. isHidden() is used because isVisible() is also false while a parent is
    // hidden, which would make each refresh see a change.
    for (auto button = m_buttons.cbegin(); button != m_buttons.cend(); ++button)
        if ((*button)->isHidden() == shown.contains(button.key())) {
            (*button)->setVisible(shown.contains(button.key()));
            relayout = true;
        }
    // One invalidation covers all the changes; a restyled chip counts too, since going from 9 to
    // 10 makes its text wider.
    if (relayout)
        m_chipRow->invalidate();
    m_openGroup->setVisible(open != nullptr);
    if (open)
        showOpenGroup(*open, lists.of(open->id), reread);
    else
        showRows(std::nullopt, {}, reread);
}

QString CompactSpecialGroupsBar::emptyHintFor(PseudoWorkspaceKind kind) const {
    switch (kind) {
    case PseudoWorkspaceKind::attentionNeeded:
        return tr("No sessions are blocked right now.");
    case PseudoWorkspaceKind::rateLimited:
        return tr("No sessions are rate limited right now.");
    case PseudoWorkspaceKind::waitingForYou:
        return tr("No sessions are waiting on you right now.");
    case PseudoWorkspaceKind::inProgress:
        return tr("Nothing is actively working right now.");
    case PseudoWorkspaceKind::brokenConnections:
        return tr("Nothing's lost connection.");
    default:
        // The detached list says so itself.
        return QString();
    }
}

void CompactSpecialGroupsBar::showOpenGroup(const ChipEntry& chip, const QList<SessionRef>& list,
                                            const GroupEntriesModel::Reread& reread) {
    m_headingIcon->setPixmap(IconCatalogue::icon(chip.systemImage, chip.accent, 14).pixmap(14, 14));
    m_heading->setText(chip.title);
    m_headingCount->setText(QString::number(chip.count));
    m_headingCount->setVisible(chip.count > 0);

    const bool detached = chip.id == PseudoWorkspaceKind::detachedConversations;
    m_emptyHint->setText(emptyHintFor(chip.id));
    // The list handed over for the detached chip is always empty, so without the second test a
    // blank hint would take up space above it.
    m_emptyHint->setVisible(list.isEmpty() && !detached);
    m_detachedList->setVisible(detached);
    if (detached)
        m_detachedList->refresh();
    showRows(chip.id, list, reread);
}

// Rows kept from another chip's list take that chip's options: all read their entries again.
void CompactSpecialGroupsBar::showRows(std::optional<PseudoWorkspaceKind> kind,
                                       const QList<SessionRef>& list,
                                       const GroupEntriesModel::Reread& reread) {
    const bool sameChip = kind == m_rowsKind;
    // Has to be set before the rows are shown, because rowOptions() reads it to build their
    // options. With no chip open it becomes empty, so the next chip opened counts as a change and
    // its rows are read in full.
    m_rowsKind = kind;
    m_rows.show(list, sameChip ? reread : std::nullopt,
                m_buttons.value(PseudoWorkspaceKind::detachedConversations), nullptr);
}

PseudoWorkspaceEntryRow::Options CompactSpecialGroupsBar::rowOptions(const SessionRef& ref) const {
    PseudoWorkspaceEntryRow::Options options;
    options.subtitle = m_groups.serverOfRepeatedName(ref);
    // Depends on the open chip, not on the session: the same session listed under another chip is
    // not marked as broken.
    options.isBroken = m_rowsKind == PseudoWorkspaceKind::brokenConnections;
    options.allowsWorkspaceFiling = true;
    options.selectionGroupKey = m_rowsKind ? selectionGroupKey(*m_rowsKind) : QString();
    return options;
}

// Each of the bar's chips has its own key, so a session listed under two chips falls into two
// selection groups. The keys are fixed strings, not translated titles, and so do not vary with the
// language.
QString CompactSpecialGroupsBar::selectionGroupKey(PseudoWorkspaceKind kind) {
    switch (kind) {
    case PseudoWorkspaceKind::attentionNeeded:
        return QStringLiteral("chip.attentionNeeded");
    case PseudoWorkspaceKind::rateLimited:
        return QStringLiteral("chip.rateLimited");
    case PseudoWorkspaceKind::waitingForYou:
        return QStringLiteral("chip.waitingForYou");
    case PseudoWorkspaceKind::inProgress:
        return QStringLiteral("chip.inProgress");
    case PseudoWorkspaceKind::brokenConnections:
        return QStringLiteral("chip.brokenConnections");
    default:
        return QStringLiteral("chip.detachedConversations");
    }
}

} // namespace pelicarte
