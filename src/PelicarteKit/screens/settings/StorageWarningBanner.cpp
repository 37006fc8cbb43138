/*
 * Turns the storage notices into a stack of tinted rows above the settings tabs. Each subscription
 * handler gathers a full set of facts, replaces the one that has just changed with the value it
 * was handed, and passes the set to showRows, which throws away the old rows and builds new ones.
 * What to say is decided in rows and how it looks in bannerRow; both are static, so they need no
 * banner. The widget keeps no facts between changes, just a reference to the notices, which must
 * therefore outlive it.
 */
#include "PelicarteKit/screens/settings/StorageWarningBanner.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/storage/StorageNoticesReading.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// One row's rounded box: the tint at 8 % with a 0.5 outline at 30 %.
class StorageBannerRowBox : public QFrame {
public:
    StorageBannerRowBox(QColor tint, QWidget* parent) : QFrame(parent), m_tint(tint) {}

    QColor tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // A 0.5 pen reaches 0.25 to either side of the path, so the box is drawn in by 0.25 to
        // keep the whole stroke inside the widget. For a width of 200 the path runs from 0.25 to
        // 199.75 and the stroke from 0 to 200.
        box.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
        painter.fillPath(box, SettingsStyle::withOpacity(m_tint, 0.08));
        painter.setPen(QPen(SettingsStyle::withOpacity(m_tint, 0.30), 0.5));
        painter.drawPath(box);
    }

private:
    QColor m_tint;
};

// storageIsEphemeral is a plain value with no subscription, so it is looked up anew whenever one
// of the other three changes.
StorageWarningBanner::Facts storageBannerFacts(const StorageNoticesReading& notices) {
    return {.storageIsEphemeral = notices.storageIsEphemeral(),
            .secretStorePersistenceWarning = notices.secretStorePersistenceWarning().get(),
            .serverLoadNotice = notices.serverLoadNotice().get(),
            .workspaceLoadNotice = notices.workspaceLoadNotice().get()};
}

} // namespace

StorageWarningBanner::StorageWarningBanner(const StorageNoticesReading& notices, QWidget* parent)
    : QWidget(parent), m_notices(notices), m_rows(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("storageWarningBanner"));
    // The window's insets (16 at the sides, 12 on top) around the banner's own (20 and 12).
    m_rows->setContentsMargins(36, 24, 36, 0);
    m_rows->setSpacing(8);
    // A write hands subscribers the new value before storing it: take it from the handler.
    notices.secretStorePersistenceWarning().subscribe(
        this, [this](const std::optional<QString>& v) {
            Facts facts = storageBannerFacts(m_notices);
            facts.secretStorePersistenceWarning = v;
            showRows(facts);
        });
    notices.serverLoadNotice().subscribe(this, [this](const std::optional<ServerLoadNotice>& v) {
        Facts facts = storageBannerFacts(m_notices);
        facts.serverLoadNotice = v;
        showRows(facts);
    });
    notices.workspaceLoadNotice().subscribe(this,
                                            [this](const std::optional<WorkspaceLoadNotice>& v) {
                                                Facts facts = storageBannerFacts(m_notices);
                                                facts.workspaceLoadNotice = v;
                                                showRows(facts);
                                            });
}

// Works from the facts alone. Each fact that holds adds one row, and the order of the checks is
// the order on screen. Memory-only storage together with a server notice that is no problem gives
// two rows: a red triangle, then a blue info circle.
QList<StorageWarningBanner::Row> StorageWarningBanner::rows(const Facts& facts) {
    QList<Row> made;
    const QString triangle = QStringLiteral("exclamationmark.triangle.fill");
    const QString info = QStringLiteral("info.circle.fill");
    if (facts.storageIsEphemeral)
        made.append({tr("Changes won't survive quit"),
                     tr("The app can't reach its storage folder, so servers, workspaces, and your "
                        "device key are kept in memory only. Anything you change here is lost "
                        "when Pelicarte closes."),
                     SettingsStyle::red(), triangle});
    // The test is on the optional and not on its text, so a present but empty detail still makes
    // this row. The detail is appended outside the translated text and shown as it came.
    if (facts.secretStorePersistenceWarning)
        made.append({tr("Your device key isn't being saved"),
                     tr("A fresh key is generated every launch, so servers you've connected may "
                        "stop recognizing this computer. Technical detail: ") +
                         *facts.secretStorePersistenceWarning,
                     SettingsStyle::orange(), QStringLiteral("key.slash")});
    if (facts.serverLoadNotice) {
        // The same notice can be a warning or mere news, so colour and icon both follow from this
        // one answer.
        const bool problem = facts.serverLoadNotice->isProblem();
        made.append({tr("About your saved servers"), facts.serverLoadNotice->message(),
                     problem ? SettingsStyle::orange() : SettingsStyle::blue(),
                     problem ? triangle : info});
    }
    if (facts.workspaceLoadNotice) {
        const bool problem = WorkspaceLoadNotices::isProblem(*facts.workspaceLoadNotice);
        made.append(
            {tr("About your workspaces"), WorkspaceLoadNotices::message(*facts.workspaceLoadNotice),
             problem ? SettingsStyle::orange() : SettingsStyle::blue(), problem ? triangle : info});
    }
    return made;
}

QWidget* StorageWarningBanner::bannerRow(const Row& row, QWidget* parent) {
    using SettingsStyle::TextStyle;
    auto* const box = new StorageBannerRowBox(row.tint, parent);
    box->setObjectName(QStringLiteral("storageBannerRow"));
    auto* const layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(
        SettingsStyle::symbol(row.icon, row.tint, SettingsStyle::pixelSize(TextStyle::title3), box),
        0, Qt::AlignTop);
    auto* const column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(SettingsStyle::label(row.title, TextStyle::callout, QFont::DemiBold,
                                           box->palette().color(QPalette::WindowText), box));
    auto* const body = SettingsStyle::label(row.body, TextStyle::caption, QFont::Normal,
                                            SettingsStyle::secondary(box->palette()), box, true);
    body->setObjectName(QStringLiteral("storageBannerBody"));
    column->addWidget(body);
    // The stretch takes up spare height, so title and body stay together at the top, level with
    // the icon.
    column->addStretch(1);
    layout->addLayout(column, 1);
    box->setAccessibleName(row.title);
    return box;
}

void StorageWarningBanner::showRows(const Facts& facts) {
    // takeAt hands over the layout item, and deleting an item does not delete its widget, so both
    // have to go. The widget can go at once rather than later, because no row has a button whose
    // click might still be running.
    while (QLayoutItem* const item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<Row> made = rows(facts);
    for (const Row& row : made) {
        QWidget* const shown = bannerRow(row, this);
        m_rows->addWidget(shown);
        // Added to a shown banner, a row would otherwise wait for the event loop to show it.
        shown->show();
    }
    // With no rows the whole banner is hidden, and its margins with it; an empty but visible
    // banner would still hold the 24 at the top open.
    setVisible(!made.isEmpty());
}

} // namespace pelicarte
