#include "PelicarteKit/screens/workspaces/WorkspaceOverviewCard.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sessions/ElidingLabel.h"
#include "PelicarteKit/screens/waiting/SymbolGlyph.h"
#include "PelicarteKit/screens/workspaces/CardBackground.h"
#include "PelicarteKit/sessiongroups/SessionGroupsReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

QLabel* overviewCardLabel(const QFont& font, QPalette::ColorRole role, QWidget* parent) {
    auto* const label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setForegroundRole(role);
    return label;
}

} // namespace

WorkspaceOverviewCard::WorkspaceOverviewCard(Workspace workspace,
                                             const SessionGroupsReading& groups,
                                             const SessionLabelsReading& labels, QWidget* parent)
    : QAbstractButton(parent), m_workspace(std::move(workspace)), m_groups(groups),
      m_labels(labels), m_name(new ElidingLabel(Qt::ElideRight, this)),
      m_badge(overviewCardLabel(SymbolGlyph::scaledFont(font(), 0.8, QFont::DemiBold),
                                QPalette::Text, this)),
      m_hint(overviewCardLabel(SymbolGlyph::scaledFont(font(), 0.85), QPalette::PlaceholderText,
                               this)),
      m_rowsBox(new QWidget(this)), m_rows(new QVBoxLayout(m_rowsBox)),
      m_more(overviewCardLabel(SymbolGlyph::scaledFont(font(), 0.75), QPalette::PlaceholderText,
                               m_rowsBox)) {
    setObjectName(QStringLiteral("workspaceOverviewCard"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_name->setFont(SymbolGlyph::scaledFont(font(), 1.0, QFont::DemiBold));
    m_hint->setText(tr("Drag a terminal from a server's session list to file it here."));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hint->setMinimumHeight(36);
    m_hint->setMaximumHeight(2 * m_hint->fontMetrics().lineSpacing() + 4);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(3);
    m_rows->addWidget(m_more);

    auto* const title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(
        new SymbolGlyph(QStringLiteral("folder.fill"), 16, IconCatalogue::accent(palette()), this));
    title->addWidget(m_name, 1);
    title->addWidget(m_badge);
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addLayout(title);
    column->addWidget(m_hint);
    column->addWidget(m_rowsBox);
    for (QWidget* const child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    refresh();
}

void WorkspaceOverviewCard::setWorkspace(const Workspace& workspace) {
    m_workspace = workspace;
}

QList<WorkspaceItem> WorkspaceOverviewCard::visibleItems() const {
    return m_groups.shownWorkspaceItems(m_workspace);
}

// Only what changed is set again: the overview refreshes every card on each change of a session,
// and a card repaints only when it shows something new.
void WorkspaceOverviewCard::refresh() {
    m_name->setFullText(m_workspace.name);
    setAccessibleName(m_workspace.name);
    const QList<WorkspaceItem> visible = visibleItems();
    const bool empty = visible.isEmpty();
    showBadge(empty ? tr("empty") : QString::number(visible.size()), !empty);
    m_hint->setVisible(empty);
    m_rowsBox->setVisible(!empty);
    QList<QStringList> rows;
    for (const WorkspaceItem& item : visible.mid(0, listedRows))
        rows.append({m_labels.displayLabel(item)});
    if (rows != m_shownRows)
        showRows(rows);
    const qsizetype beyond = visible.size() - listedRows;
    m_more->setVisible(beyond > 0);
    m_more->setText(beyond > 0 ? QStringLiteral("+") + QString::number(beyond) + tr(" more")
                               : QString());
    updateGeometry();
}

// The card paints the capsule behind the badge itself.
void WorkspaceOverviewCard::showBadge(const QString& text, bool capsule) {
    if (m_badge->text() == text && m_badge->property("capsule").toBool() == capsule)
        return;
    m_badge->setText(text);
    m_badge->setForegroundRole(capsule ? QPalette::Text : QPalette::PlaceholderText);
    m_badge->setContentsMargins(capsule ? QMargins(6, 2, 6, 2) : QMargins());
    m_badge->setProperty("capsule", capsule);
    update();
}

// Lines are kept and their texts changed in place: a line made anew shows a turn later, and the
// card would shrink and grow back in between, moving every card after it.
void WorkspaceOverviewCard::showRows(const QList<QStringList>& rows) {
    while (m_rowLabels.size() > rows.size()) {
        QLayoutItem* const line = m_rows->takeAt(int(m_rowLabels.size()) - 1);
        m_rowLabels.removeLast();
        delete line->widget();
        delete line;
    }
    while (m_rowLabels.size() < rows.size())
        addRowLine();
    for (qsizetype i = 0; i < rows.size(); ++i)
        m_rowLabels[i]->setFullText(rows[i].first());
    m_shownRows = rows;
}

void WorkspaceOverviewCard::addRowLine() {
    auto* const line = new QWidget(m_rowsBox);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* const lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(6);
    lineLayout->addWidget(new SymbolGlyph(QStringLiteral("terminal"), 11,
                                          palette().color(QPalette::PlaceholderText), line));
    auto* const label = new ElidingLabel(Qt::ElideMiddle, line);
    label->setObjectName(QStringLiteral("workspaceCardRow"));
    label->setFont(SymbolGlyph::scaledFont(font(), 0.8));
    lineLayout->addWidget(label, 1);
    m_rows->insertWidget(int(m_rowLabels.size()), line);
    m_rowLabels.append(label);
}

QString WorkspaceOverviewCard::badgeText() const {
    return m_badge->text();
}

QStringList WorkspaceOverviewCard::rowTexts() const {
    QStringList texts;
    if (m_rowsBox->isHidden())
        return texts;
    for (const QStringList& row : m_shownRows)
        texts.append(row.first());
    return texts;
}

QString WorkspaceOverviewCard::moreText() const {
    return m_rowsBox->isHidden() || m_more->isHidden() ? QString() : m_more->text();
}

QString WorkspaceOverviewCard::hintText() const {
    return m_hint->isHidden() ? QString() : m_hint->text();
}

QSize WorkspaceOverviewCard::sizeHint() const {
    return layout()->totalSizeHint();
}

void WorkspaceOverviewCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CardBackground::paint(painter, rect(), palette(), hasFocus());
    if (m_badge->property("capsule").toBool()) {
        QColor capsule = palette().color(QPalette::PlaceholderText);
        capsule.setAlphaF(0.18);
        const QRectF pill = QRectF(m_badge->geometry());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(capsule);
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }
}

void WorkspaceOverviewCard::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace pelicarte
