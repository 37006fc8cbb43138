#include "PelicarteKit/screens/mainwindow/PersistenceBanner.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/storage/StorageNoticesReading.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

const QString persistenceSymbol = QStringLiteral("exclamationmark.triangle.fill");

QFont persistenceCaptionFont(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

// over at opacity alpha on base, as drawn.
QColor persistenceBlend(const QColor& base, const QColor& over, double alpha) {
    return QColor::fromRgbF(float((1 - alpha) * base.redF() + alpha * over.redF()),
                            float((1 - alpha) * base.greenF() + alpha * over.greenF()),
                            float((1 - alpha) * base.blueF() + alpha * over.blueF()));
}

} // namespace

PersistenceBanner::PersistenceBanner(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_symbol(new QLabel(this)), m_title(new QLabel(this)),
      m_message(new QLabel(this)) {
    setObjectName(QStringLiteral("persistenceBanner"));
    setAutoFillBackground(true);
    m_title->setText(tr("Working in memory only"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_message->setFont(persistenceCaptionFont(m_message->font()));
    m_message->setWordWrap(true);
    auto* const texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    auto* const row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    m_model.storageNotices().lastSaveError().subscribe(this,
                                                       [this](const auto&) { scheduleRefresh(); });
    refresh();
}

void PersistenceBanner::scheduleRefresh() {
    if (std::exchange(m_refreshPending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        refresh();
    });
}

void PersistenceBanner::refresh() {
    const std::optional<QString>& saveError = m_model.storageNotices().lastSaveError().get();
    m_shown = m_model.storageNotices().storageIsEphemeral() ? Shown::ephemeral
              : saveError                                   ? Shown::saveError
                                                            : Shown::none;
    setVisible(m_shown != Shown::none);
    if (m_shown == Shown::none)
        return;
    const bool ephemeral = m_shown == Shown::ephemeral;
    const QColor orange(0xff, 0x95, 0x00);
    QPalette colours = palette();
    colours.setColor(QPalette::Window,
                     ephemeral ? QColor(Qt::red)
                               : persistenceBlend(palette().color(QPalette::Window), orange, 0.15));
    const QColor text = ephemeral ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    colours.setColor(QPalette::WindowText, text);
    setPalette(colours);
    const int vertical = ephemeral ? 8 : 6;
    layout()->setContentsMargins(12, vertical, 12, vertical);
    m_symbol->setPixmap(
        IconCatalogue::icon(persistenceSymbol, ephemeral ? QColor(Qt::white) : orange)
            .pixmap(16, 16));
    m_title->setVisible(ephemeral);
    m_message->setText(ephemeral ? tr("Your servers, workspaces, and keys will be lost when you "
                                      "quit. Check Settings for details.")
                                 : *saveError);
    setAccessibleName(ephemeral ? m_title->text() : tr("Save failed"));
    setAccessibleDescription(m_message->text());
}

} // namespace pelicarte
