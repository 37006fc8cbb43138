/*
 * Builds a one-row bar whose visibility follows the model's isActive flag. The button only asks
 * the model to stop; the bar disappears when the flag's change comes back through the
 * subscription, not on the click itself.
 */
#include "PelicarteKit/mainwindow/LiveDebugBar.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/LiveDebugSessioning.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace pelicarte {

LiveDebugBar::LiveDebugBar(AppModel& model, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("liveDebugBanner"));
    setAccessibleName(tr("Live debug session"));
    auto* const text =
        new QLabel(tr("Support is connected to this app for a live debug session."), this);
    auto* const stop = new QPushButton(tr("Stop"), this);
    stop->setAccessibleName(tr("Stop live debug"));
    // The model is captured by reference here and in the subscription, so it has to outlive the
    // bar.
    connect(stop, &QPushButton::clicked, this, [&model] { model.stopLiveDebug(); });
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->addWidget(text, 1);
    row->addWidget(stop);
    model.liveDebug().isActive.subscribe(this, [this, &model](bool) {
        // The value is stored after delivery: read it once the write is complete.
        QTimer::singleShot(0, this, [this, &model] { setVisible(model.liveDebug().isActive()); });
    });
    // Sets the starting state without waiting for a change. An explicit hide also keeps the bar
    // hidden when its parent window is first shown.
    setVisible(model.liveDebug().isActive());
}

} // namespace pelicarte
