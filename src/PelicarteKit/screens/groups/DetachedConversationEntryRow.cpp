/*
 * Draws one detached conversation as a row and turns clicks and menu choices into callbacks to its
 * owner. The constructor builds the child widgets once, connects the base frame's signals and then
 * refreshes. After that, setRef() and refresh() rewrite the same widgets from the stored
 * reference, the assists and the titles. The flag, tooltips and accessible texts share the same
 * helper methods, so they agree on why a conversation looks interrupted. The menu works from
 * copies taken when it is built.
 */
#include "PelicarteKit/screens/groups/DetachedConversationEntryRow.h"

#include "PelicarteKit/detached/DetachedAssistsAsking.h"
#include "PelicarteKit/detached/DetachedAssistsReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sessions/AgentBadge.h"
#include "PelicarteKit/screens/sessions/ElidingLabel.h"
#include "PelicarteKit/screens/sessions/MenuSymbols.h"
#include "PelicarteKit/screens/sessions/PresentedText.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// Scales the size in points, so the font passed in must have a point size: 10 points at 0.8 gives
// 8.
QFont detachedEntryFont(QFont font, qreal scale) {
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

QColor detachedPurple() {
    return QColor(0xAF, 0x52, 0xDE);
}
QColor detachedOrange() {
    return QColor(0xFF, 0x95, 0x00);
}

} // namespace

// A click recovers the conversation, a double click recovers it in a window of its own: the
// click waits, so a double click does not recover it twice.
DetachedConversationEntryRow::DetachedConversationEntryRow(const DetachedAssistsReading& assists,
                                                           DetachedAssistsAsking& assistsAsking,
                                                           const SessionTitlesReading& titles,
                                                           DetachedConversationRef ref,
                                                           Actions actions, QWidget* parent)
    : SessionLineFrame(parent, SingleOrDoubleClick::Timing::waiting), m_assists(assists),
      m_assistsAsking(assistsAsking), m_titles(titles), m_ref(std::move(ref)),
      m_actions(std::move(actions)) {
    // The widgets must exist before refresh() at the end of the constructor, which writes to them
    // without null checks.
    build();
    // Reads m_ref when the click arrives, so a row that was given another conversation through
    // setRef() recovers the current one. An unset callback makes the click do nothing.
    connect(this, &SessionLineFrame::clicked, this, [this](Qt::KeyboardModifiers) {
        if (m_actions.onRecover)
            m_actions.onRecover(m_ref);
    });
    connect(this, &SessionLineFrame::doubleClicked, this, [this] {
        if (m_actions.onRecoverInNewWindow)
            m_actions.onRecoverInNewWindow(m_ref);
    });
    // popup() returns at once, so the menu cannot be deleted here; the close attribute frees it,
    // and until then the row is its parent.
    connect(this, &SessionLineFrame::menuRequested, this, [this](const QPoint& at) {
        QMenu* const menu = buildContextMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    refresh();
}

// Creates the fixed parts only. Texts and visibility that depend on the conversation are left to
// refresh(), which runs again for each new reference.
void DetachedConversationEntryRow::build() {
    setObjectName(QStringLiteral("detachedConversationEntryRow"));
    setFocusPolicy(Qt::StrongFocus);
    // Comes first because the location and age sizes below are taken from font(). With a 10 point
    // base the row gets 9.5, and 0.8 of that gives 7.6 for the small labels.
    setFont(detachedEntryFont(font(), 0.95));
    auto* const icon = new QLabel(this);
    icon->setPixmap(IconCatalogue::icon(QStringLiteral("tray.and.arrow.up"), detachedPurple(), 12)
                        .pixmap(12, 12));
    icon->setAccessibleName(tr("Detached conversation"));
    icon->setContentsMargins(0, 2, 0, 0);
    m_title = new ElidingLabel(Qt::ElideMiddle, this);
    m_title->setObjectName(QStringLiteral("detachedTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_badge = new AgentBadge(m_ref.entry.agentKind, AgentBadge::Style::compact, this);
    m_flag = new QLabel(this);
    m_flag->setObjectName(QStringLiteral("detachedFlag"));
    m_flag->setPixmap(
        IconCatalogue::icon(QStringLiteral("exclamationmark.circle.fill"), detachedOrange(), 11)
            .pixmap(11, 11));
    m_flag->setAccessibleName(tr("Looks interrupted — consider resuming"));
    // An empty range makes the bar a running busy indicator, as there is no progress figure to
    // show.
    m_titleProgress = new QProgressBar(this);
    m_titleProgress->setRange(0, 0);
    m_titleProgress->setTextVisible(false);
    m_titleProgress->setFixedSize(24, 6);
    m_titleProgress->setToolTip(tr("Coming up with a title from this conversation…"));
    m_location = new ElidingLabel(Qt::ElideMiddle, this);
    m_location->setObjectName(QStringLiteral("detachedLocation"));
    m_location->setFont(detachedEntryFont(font(), 0.8));
    m_location->setForegroundRole(QPalette::PlaceholderText);
    m_age = new QLabel(this);
    m_age->setObjectName(QStringLiteral("detachedAge"));
    // Digits of one width: the fixed face at the caption size.
    QFont ageFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    ageFont.setPointSizeF(font().pointSizeF() * 0.8);
    m_age->setFont(ageFont);
    m_age->setForegroundRole(QPalette::PlaceholderText);

    auto* const titleLine = new QHBoxLayout;
    titleLine->setSpacing(5);
    titleLine->addWidget(m_title);
    titleLine->addWidget(m_badge);
    titleLine->addWidget(m_flag);
    titleLine->addWidget(m_titleProgress);
    titleLine->addStretch(1);
    auto* const middle = new QVBoxLayout;
    middle->setSpacing(2);
    middle->addLayout(titleLine);
    middle->addWidget(m_location);
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(6);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(middle, 1);
    // The alignment is looked up among the row's items, so it can be set only after addLayout()
    // has put the column there.
    row->setAlignment(middle, Qt::AlignTop);
    row->addWidget(m_age, 0, Qt::AlignTop);
}

// A conversation has no session to file yet.
std::unique_ptr<QMimeData> DetachedConversationEntryRow::dragData() const {
    return nullptr;
}

// Lets the owner keep the widget when a listing changes. Every text is derived from m_ref, so the
// refresh must follow the assignment.
void DetachedConversationEntryRow::setRef(DetachedConversationRef ref) {
    m_ref = std::move(ref);
    refresh();
}

bool DetachedConversationEntryRow::isProvisional() const {
    return m_assists.detachedTitleIsProvisional(m_ref);
}

// Folds three cases into nullopt: no verdict, a verdict without a reason, and an empty reason.
// Callers can then use value_or() for their general wording and never show a blank explanation.
std::optional<QString> DetachedConversationEntryRow::assessmentReason() const {
    const std::optional<ResumeAssessment> verdict =
        m_assists.resumeAssessment(m_ref.entry.sessionId);
    if (!verdict || !verdict->reason || verdict->reason->isEmpty())
        return std::nullopt;
    return verdict->reason;
}

QString DetachedConversationEntryRow::flagTooltip() const {
    return assessmentReason().value_or(
        tr("This conversation looks interrupted mid-task — consider resuming it."));
}

// Joins one fact per line. The detail, suggested title and interruption lines appear only when
// they apply; the conversation ID and the click hint are there in every case.
QString DetachedConversationEntryRow::hoverText() const {
    QStringList lines;
    if (const std::optional<QString> detail = m_ref.entry.hoverDetail())
        lines << *detail;
    lines << tr("Conversation ID: ") + m_ref.entry.sessionId;
    if (isProvisional())
        lines << tr("Suggested title: ") +
                     m_titles.provisionalTitlesBySessionId().get().value(m_ref.entry.sessionId);
    if (m_assists.detachedLooksUnfinished(m_ref))
        lines << tr("Looks interrupted — ") +
                     assessmentReason().value_or(tr("looks interrupted mid-task"));
    lines << tr("Click to reopen this conversation in a new terminal");
    return lines.join(QLatin1Char('\n'));
}

// Safe to repeat at any time after build(), because it derives each value anew and also hides what
// no longer applies. Badge, flag and labels must all be covered here, or a reused row would keep
// parts of its former conversation.
void DetachedConversationEntryRow::refresh() {
    const KCRScriptParser::Entry& entry = m_ref.entry;
    const bool provisional = isProvisional();
    m_title->setFullText(m_assists.detachedDisplayTitle(m_ref));
    // Set only when they change: either redraws the title, and the row refreshes on every sample.
    QFont titleFont = font();
    // Starts from the row's font and not the title's own, so the italics go away again once the
    // title is no longer provisional.
    titleFont.setItalic(provisional);
    if (m_title->font() != titleFont)
        m_title->setFont(titleFont);
    const QPalette::ColorRole ink = provisional ? QPalette::PlaceholderText : QPalette::WindowText;
    if (m_title->foregroundRole() != ink)
        m_title->setForegroundRole(ink);
    m_badge->setKind(entry.agentKind);
    m_flag->setVisible(m_assists.detachedLooksUnfinished(m_ref));
    m_flag->setToolTip(flagTooltip());
    m_titleProgress->setVisible(
        m_titles.provisionalTitleInFlight().get().contains(entry.sessionId));
    const std::optional<QString> location = entry.locationSummary();
    m_location->setFullText(location.value_or(QString()));
    m_location->setVisible(location.has_value());
    const std::optional<QString> age = entry.ageLabel();
    m_age->setText(age.value_or(QString()));
    m_age->setVisible(age.has_value());
    const std::optional<QString> phrase = entry.agePhrase();
    // Assistive tools get the spoken phrase when there is one. Otherwise it is put together from
    // the short label: an age of "5m" would read "Last updated 5m ago".
    m_age->setAccessibleName(phrase ? tr("Last updated ") + *phrase
                                    : tr("Last updated ") + age.value_or(QString()) + tr(" ago"));
    PresentedText::setToolTip(*this, hoverText());
    // Taken from the title label after its text was set above, and in full, so eliding does not
    // shorten what is read out.
    setAccessibleName(m_title->fullText());
    setAccessibleDescription(hoverText());
}

// The menu belongs to the given parent, and the caller decides when it is shown and deleted.
// Enabled states and wording are settled here and do not change while it is open.
QMenu* DetachedConversationEntryRow::buildContextMenu(QWidget* parent) {
    auto* const menu = new QMenu(parent);
    const auto add = [&](const QString& text, const QString& symbol, auto action) {
        QAction* const item = menu->addAction(text, menu, action);
        MenuSymbols::set(*item, symbol);
        return item;
    };
    // Copies for the actions to capture: a setRef() while the menu is open must not redirect a
    // choice to another conversation.
    const DetachedConversationRef ref = m_ref;
    const Actions actions = m_actions;
    add(tr("Recover this conversation in a new terminal"), QStringLiteral("arrow.uturn.forward"),
        [actions, ref] {
            if (actions.onRecover)
                actions.onRecover(ref);
        });
    add(tr("Recover in a new window"), QStringLiteral("macwindow.badge.plus"), [actions, ref] {
        if (actions.onRecoverInNewWindow)
            actions.onRecoverInNewWindow(ref);
    });
    if (ref.entry.looksUnnamed()) {
        // Offered only for entries that look unnamed, and worded as a new suggestion when a
        // provisional title is already shown. The action holds a pointer to the assists, not to
        // this row.
        QAction* const suggest =
            add(isProvisional() ? tr("Suggest a new title with AI") : tr("Suggest a title with AI"),
                QStringLiteral("sparkles"), [assists = &m_assistsAsking, ref] {
                    TaskHandle::start([assists, ref](CancellationToken) -> QCoro::Task<void> {
                        co_await assists->generateProvisionalTitle(ref);
                    });
                });
        suggest->setEnabled(m_assists.canGenerateProvisionalTitle(ref));
    }
    menu->addSeparator();
    add(tr("Refresh detached conversations"), QStringLiteral("arrow.clockwise"), [actions] {
        if (actions.onRefresh)
            actions.onRefresh();
    });
    return menu;
}

} // namespace pelicarte
