/*
 * Draws one collapsible group of sessions: a header with a count, and a body holding the rows, a
 * hint for an empty group and a button that shows more or fewer rows. State changes end in
 * redraw(), which sets the widgets from the entries, the visible limit, the show-all flag and the
 * expansion kept in GroupExpansion under the group's kind. The session rows are left to m_rows,
 * which calls back into optionsFor() for the options of a session. While a RowPlaceHold is held,
 * redraw() stops before the hint and the button, and the hold's release triggers a refresh that
 * catches up.
 */
#include "PelicarteKit/screens/groups/PseudoWorkspaceRow.h"

#include "PelicarteKit/events/RowPlaceHold.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/ui/WindowEventBus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// Scales relative to the font passed in, which must be sized in points: Qt reports a point size of
// -1 for a font set in pixels.
QFont pseudoRowFont(QFont font, qreal scale, int weight = QFont::Normal) {
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

// m_emptyHint, m_more and m_rows are built from m_body, so the class must declare m_body before
// them, since members are initialised in declaration order.
PseudoWorkspaceRow::PseudoWorkspaceRow(const PseudoWorkspaceEntryRow::Environment& environment,
                                       GroupExpansion& expansion, Group group, QWidget* parent)
    : QWidget(parent), m_environment(environment), m_expansion(expansion),
      m_group(std::move(group)), m_disclosure(new QToolButton(this)),
      m_header(new QToolButton(this)), m_count(new QLabel(this)), m_body(new QWidget(this)),
      m_emptyHint(new QLabel(m_body)), m_rowsLayout(new QVBoxLayout),
      m_more(new QPushButton(m_body)),
      m_rows(
          environment, [this](const SessionRef& ref) { return optionsFor(ref); }, m_body,
          m_rowsLayout) {
    setObjectName(QStringLiteral("pseudoWorkspaceRow"));
    // The hold is optional. Its release must lead to a refresh, because redraw() leaves the hint
    // and the button untouched while it is held.
    if (const RowPlaceHold* const hold = environment.rowPlaceHold)
        connect(hold, &RowPlaceHold::released, this, &PseudoWorkspaceRow::refresh);
    buildHeader();
    m_emptyHint->setObjectName(QStringLiteral("pseudoEmptyHint"));
    m_emptyHint->setText(m_group.emptyHint);
    m_emptyHint->setTextFormat(Qt::PlainText);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setFont(pseudoRowFont(font(), 0.9));
    m_emptyHint->setForegroundRole(QPalette::PlaceholderText);
    m_emptyHint->setContentsMargins(6, 0, 0, 0);
    m_more->setObjectName(QStringLiteral("pseudoShowMore"));
    m_more->setFlat(true);
    m_more->setFont(pseudoRowFont(font(), 0.9));
    // The colour is read from the palette once, here; HexArgb keeps its alpha, which the plain hex
    // name would drop.
    m_more->setStyleSheet(
        QStringLiteral("text-align: left; padding: 2px 0px 2px 6px; border: none; color: %1;")
            .arg(palette().color(QPalette::PlaceholderText).name(QColor::HexArgb)));
    // One button goes both ways. With 12 entries and a default of 5, the first click finds 5 < 12
    // and shows all; the next finds 12 < 12 false and returns to 5.
    connect(m_more, &QPushButton::clicked, this,
            [this] { setShowAllEntries(visibleEntries().size() < m_entries.size()); });
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(1);
    auto* const body = new QVBoxLayout(m_body);
    body->setContentsMargins(12, 0, 0, 2);
    body->setSpacing(1);
    body->addWidget(m_emptyHint);
    body->addLayout(m_rowsLayout);
    body->addWidget(m_more);
    // Comes last because redraw() touches the header, the body and the button set up above.
    refresh();
}

void PseudoWorkspaceRow::buildHeader() {
    m_disclosure->setAutoRaise(true);
    m_disclosure->setFocusPolicy(Qt::NoFocus);
    m_disclosure->setFixedSize(16, 16);
    connect(m_disclosure, &QToolButton::clicked, this, &PseudoWorkspaceRow::toggleExpanded);
    m_header->setObjectName(QStringLiteral("pseudoHeader"));
    m_header->setAutoRaise(true);
    m_header->setFocusPolicy(Qt::StrongFocus);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setIcon(IconCatalogue::icon(m_group.systemImage, m_group.accent, 14));
    m_header->setText(m_group.title);
    m_header->setAccessibleName(m_group.title);
    m_header->setFont(pseudoRowFont(font(), 1.0, QFont::DemiBold));
    connect(m_header, &QToolButton::clicked, this, &PseudoWorkspaceRow::toggleExpanded);
    m_count->setObjectName(QStringLiteral("pseudoCount"));
    m_count->setFont(pseudoRowFont(font(), 0.85));
    m_count->setForegroundRole(QPalette::PlaceholderText);

    auto* const line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(m_disclosure);
    line->addWidget(m_header);
    line->addStretch(1);
    line->addWidget(m_count);
    // The button exists only for a group with an overview selection; redraw() tests m_overview for
    // null and falls back to the header.
    if (m_group.overviewSelection) {
        m_overview = new QToolButton(this);
        m_overview->setObjectName(QStringLiteral("pseudoOverview"));
        m_overview->setAutoRaise(true);
        m_overview->setMinimumSize(28, 28);
        m_overview->setIcon(IconCatalogue::icon(QStringLiteral("rectangle.grid.2x2"),
                                                palette().color(QPalette::PlaceholderText), 14));
        m_overview->setAccessibleName(tr("Open ") + m_group.title + tr(" overview"));
        m_overview->setToolTip(tr("Open the ") + m_group.title + tr(" overview"));
        connect(m_overview, &QToolButton::clicked, this, &PseudoWorkspaceRow::openOverview);
        line->addWidget(m_overview);
    }
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addLayout(line);
    layout->addWidget(m_body);
}

// The show-all flag survives new entries, so a list the user has opened in full stays so.
void PseudoWorkspaceRow::setEntries(QList<SessionRef> entries,
                                    std::optional<qsizetype> defaultVisibleCount,
                                    const GroupEntriesModel::Reread& reread) {
    m_entries = std::move(entries);
    m_defaultVisibleCount = defaultVisibleCount;
    redraw(reread);
}

// No limit, show-all or a short list gives every entry. A negative limit counts as 0, as first()
// needs a count that is not negative.
QList<SessionRef> PseudoWorkspaceRow::visibleEntries() const {
    if (!m_defaultVisibleCount || m_showAll || m_entries.size() <= *m_defaultVisibleCount)
        return m_entries;
    return m_entries.first(std::max<qsizetype>(*m_defaultVisibleCount, 0));
}

void PseudoWorkspaceRow::setShowAllEntries(bool showAll) {
    m_showAll = showAll;
    refresh();
}

void PseudoWorkspaceRow::toggleExpanded() {
    m_expansion.setGroupExpanded(m_group.kind, !m_expansion.groupExpanded(m_group.kind));
    refresh();
}

// Needs m_group.overviewSelection to be set, as it is dereferenced unchecked. The group is
// expanded and redrawn before the request goes out.
void PseudoWorkspaceRow::openOverview() {
    m_expansion.setGroupExpanded(m_group.kind, true);
    refresh();
    Q_EMIT m_environment.windowEvents.openSidebar(
        WindowRequestInfo::selection(*m_group.overviewSelection));
}

void PseudoWorkspaceRow::refresh() {
    redraw(std::nullopt);
}

void PseudoWorkspaceRow::redraw(const GroupEntriesModel::Reread& reread) {
    const bool open = m_expansion.groupExpanded(m_group.kind);
    m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_header->setAccessibleDescription(open ? tr("Expanded") : tr("Collapsed"));
    // Counts all entries, not just the visible ones, and shows in a collapsed group too.
    m_count->setText(QString::number(m_entries.size()));
    m_count->setVisible(!m_entries.isEmpty());
    m_body->setVisible(open);
    // A closed group builds no rows.
    m_rows.show(open ? visibleEntries() : QList<SessionRef>(), reread,
                m_overview ? static_cast<QWidget*>(m_overview) : m_header, m_more);
    // The hint and the more button come and go with the rows: while the rows keep their places,
    // so do they.
    if (m_environment.rowPlaceHold && m_environment.rowPlaceHold->held())
        return;
    m_emptyHint->setVisible(m_entries.isEmpty());
    // With 12 entries and a limit of 5 the button reads "Show 7 more". After show-all nothing is
    // hidden but 5 < 12, so it stays as "Show less". With 4 entries it disappears.
    const qsizetype hidden = m_entries.size() - visibleEntries().size();
    if (hidden > 0)
        m_more->setText(tr("Show ") + QString::number(hidden) + tr(" more"));
    else
        m_more->setText(tr("Show less"));
    m_more->setVisible(hidden > 0 || (m_showAll && m_defaultVisibleCount &&
                                      *m_defaultVisibleCount < m_entries.size()));
}

// Read for each session from the group's settings, with the label and subtitle worked out per
// session.
PseudoWorkspaceEntryRow::Options PseudoWorkspaceRow::optionsFor(const SessionRef& ref) const {
    PseudoWorkspaceEntryRow::Options options;
    options.isBroken = m_group.isBroken;
    options.markStarred = m_group.markStarred;
    options.markPriorityOnly = m_group.markPriorityOnly;
    if (m_group.labelProvider)
        options.labelOverride = m_group.labelProvider(ref);
    // Without a provider the subtitle must stay absent: even an empty one would make the row the
    // two-line kind.
    if (m_group.subtitleProvider)
        options.subtitle = m_group.subtitleProvider(ref);
    options.showsDisconnectedState = m_group.showsDisconnectedState;
    options.allowsWorkspaceFiling = m_group.allowsWorkspaceFiling;
    options.selectionGroupKey = m_group.title;
    options.contextItems = m_group.contextItems;
    return options;
}

} // namespace pelicarte
