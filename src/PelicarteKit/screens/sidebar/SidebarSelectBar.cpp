/*
 * Swaps one widget between two faces of a stacked layout: a single button outside select mode, a
 * row of controls in it. The constructor builds both faces and subscribes refresh() to the mode
 * and to the ticked set, and refresh() takes the face, the count and the enabled state from the
 * selection model. Clicks on the select and cancel buttons go to the model, not to the widgets.
 * Opening turns each ticked session into a window key, hands it to the open callback and the
 * expansion request, and then leaves select mode.
 */
#include "PelicarteKit/screens/sidebar/SidebarSelectBar.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/groups/SessionSelectionModel.h"
#include "PelicarteKit/sessionrows/SessionLabels.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>

namespace pelicarte {

namespace {

QFont scaledFont(const QFont& base, qreal factor) {
    // The factor works on the point size, so 10 pt at 0.9 gives 9 pt. The base needs a size in
    // points, because Qt reports -1 for a font sized in pixels.
    QFont font = base;
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

QPushButton* barButton(const QString& title, QWidget* parent) {
    auto* const button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setFont(scaledFont(button->font(), 0.9));
    return button;
}

} // namespace

// The labels, the window service and the selection are held by reference and must outlive the bar.
SidebarSelectBar::SidebarSelectBar(const SessionLabels& labels,
                                   SessionWindowsAsking& sessionWindows,
                                   SessionSelectionModel& selection, OpenWindow openWindow,
                                   QWidget* parent)
    : QWidget(parent), m_labels(labels), m_sessionWindows(sessionWindows), m_selection(selection),
      m_openWindow(std::move(openWindow)), m_faces(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("sidebarSelectBar"));
    const QColor secondary = palette().color(QPalette::PlaceholderText);

    m_select = barButton(tr("Select to open"), this);
    m_select->setObjectName(QStringLiteral("selectToOpen"));
    m_select->setIcon(IconCatalogue::icon(QStringLiteral("checklist"), secondary));
    m_select->setToolTip(tr("Tick sessions across any group, then open each in its own window."));
    // The colour is written with its alpha, as a plain #RRGGBB would lose the translucency a
    // placeholder colour may have.
    m_select->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 6px; color: %1;")
                                .arg(secondary.name(QColor::HexArgb)));
    m_select->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_select, &QPushButton::clicked, this, [this] { m_selection.enterSelectMode(); });

    auto* const line = new QWidget(this);
    m_open = barButton(QString(), line);
    m_open->setObjectName(QStringLiteral("openSelected"));
    connect(m_open, &QPushButton::clicked, this, &SidebarSelectBar::openSelectedSessions);
    m_cancel = barButton(tr("Cancel"), line);
    m_cancel->setObjectName(QStringLiteral("cancelSelect"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_selection.exitSelectMode(); });

    m_hint = new QWidget(line);
    m_hint->setToolTip(tr("Shift-click a row to select everything from your last click to that "
                          "row within the same group."));
    const QFont captionFont = scaledFont(font(), 0.75);
    auto* const icon = new QLabel(m_hint);
    icon->setPixmap(
        IconCatalogue::icon(QStringLiteral("info.circle"), secondary, 10).pixmap(10, 10));
    auto* const text = new QLabel(tr("shift-click for range"), m_hint);
    text->setFont(captionFont);
    text->setForegroundRole(QPalette::PlaceholderText);
    auto* const hintLayout = new QHBoxLayout(m_hint);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintLayout->setSpacing(3);
    hintLayout->addWidget(icon);
    hintLayout->addWidget(text);

    auto* const lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(10);
    lineLayout->addWidget(m_open);
    lineLayout->addWidget(m_cancel);
    lineLayout->addWidget(m_hint);
    lineLayout->addStretch(1);

    // The order of these two calls fixes the indices that refresh() uses: 0 for the select button,
    // 1 for the line.
    m_faces->addWidget(m_select);
    m_faces->addWidget(line);

    m_selection.selectMode().subscribe(this, [this](const bool&) { refresh(); });
    m_selection.selected().subscribe(this, [this](const auto&) { refresh(); });
    // Sets the first face and the open button's text, which was created empty, without relying on
    // the subscriptions to report a starting value.
    refresh();
}

void SidebarSelectBar::refresh() {
    const bool selecting = m_selection.selectMode().get();
    m_faces->setCurrentIndex(selecting ? 1 : 0);
    const qsizetype count = m_selection.selected().get().size();
    // Three ticked sessions give "Open selected (3)"; with none the text ends in "(0)" and the
    // button is disabled.
    m_open->setText(tr("Open selected (") + QString::number(count) + QLatin1Char(')'));
    m_open->setEnabled(count > 0);
}

void SidebarSelectBar::openSelectedSessions() {
    const QList<SessionRef> ticked = m_selection.selected().get().values();
    if (ticked.isEmpty())
        return;
    for (const SessionRef& ref : ticked) {
        // This item exists only to ask for the label; it gets a fresh id and is not stored here.
        const WorkspaceItem item{QUuid::createUuid(), ref.serverId, ref.sessionName, ref.socketName,
                                 std::nullopt,        std::nullopt, std::nullopt,    std::nullopt};
        const QString label = m_labels.displayLabel(item);
        // The key carries a title only when the label differs from the session name: "build"
        // labelled "build" gets none, "build" labelled "Nightly" gets "Nightly".
        const SessionWindowKey key{ref.serverId, ref.sessionName, ref.socketName,
                                   label == ref.sessionName ? std::nullopt : std::optional(label)};
        m_openWindow(key);
        m_sessionWindows.requestExpandSessionWindow(key);
    }
    m_selection.exitSelectMode();
}

} // namespace pelicarte
