#pragma once

#include "ManualSleeper.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/performancehistory/PerformanceSnapshots.h"
#include "PelicarteKit/background/BackgroundWork.h"
#include "PelicarteKit/backup/SettingsSync.h"
#include "PelicarteKit/upkeep/SessionUpkeep.h"
#include "PelicarteKit/servers/ServerConnections.h"

#include "support/model/AppModelFixture.h"

#include <QRegularExpression>
#include <QStringList>

#include <functional>

namespace pelicarte::testing {

// An application model whose calls into features built elsewhere are recorded, as
// "name" or "name:<server display name or id>", with the virtual time in seconds when a sleeper
// is attached ("name@3").
class RecordingAppModel : public AppModel {
public:
    explicit RecordingAppModel(AppModelDependencies dependencies, QObject* parent = nullptr)
        : AppModel(notingSnapshots(std::move(dependencies), this), parent) {
    }

    // The calls whose text starts with prefix.
    QStringList callsTo(const QString& prefix) const {
        return calls.filter(
            QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix)));
    }

    QStringList calls;
    ManualSleeper* sleeper = nullptr;

private:
    // Each performance snapshot opens with a read of the memory footprint: it is noted as
    // "snapshot" and reads as unknown.
    static AppModelDependencies notingSnapshots(AppModelDependencies dependencies,
                                                RecordingAppModel* model) {
        dependencies.memoryFootprint = [model] {
            model->note(QStringLiteral("snapshot"));
            return std::optional<quint64>();
        };
        return dependencies;
    }
    QString name(const QUuid& id) const {
        for (const Server& server : savedServerList(savedServers()))
            if (server.id == id)
                return server.displayName;
        return id.toString(QUuid::WithoutBraces);
    }
    QCoro::Task<void> noted(QString call) {
        note(call);
        co_return;
    }
    void note(const QString& call) {
        calls.append(sleeper ? call + QLatin1Char('@') + QString::number(sleeper->elapsed())
                             : call);
    }
};

// A fixture whose recording model sleeps on a manual timeline; make() returns it settled after
// construction, with no call recorded yet.
class SleepingModelFixture {
public:
    RecordingAppModel& make() {
        fixture.dependencies.loopSleep = sleeper.function();
        RecordingAppModel& model = fixture.make<RecordingAppModel>();
        model.sleeper = &sleeper;
        ManualSleeper::drain();
        model.calls.clear();
        return model;
    }

    AppModelFixture fixture;
    ManualSleeper sleeper{fixture.now};
};

} // namespace pelicarte::testing
