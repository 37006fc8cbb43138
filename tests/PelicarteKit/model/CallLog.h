#pragma once

#include "ManualSleeper.h"

#include "PelicarteKit/background/BackgroundWork.h"
#include "PelicarteKit/backup/SettingsSync.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/performancehistory/PerformanceSnapshots.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/upkeep/SessionUpkeep.h"

#include "support/FootprintBy.h"
#include "support/model/AppModelFixture.h"

#include <QRegularExpression>
#include <QStringList>

#include <functional>
#include <memory>

namespace pelicarte::testing {

// The calls a model makes into features built elsewhere, as "name", with the virtual time in
// seconds when a sleeper is attached ("name@3"). Each performance snapshot opens with a read of
// the memory footprint: it is noted as "snapshot" and reads as unknown.
class CallLog {
public:
    // Makes the fixture's model with its calls noted in log.
    static AppModel& make(AppModelFixture& fixture,
                          const std::shared_ptr<CallLog>& log = std::make_shared<CallLog>()) {
        fixture.dependencies.memoryFootprint = footprintBy([log] {
            log->note(QStringLiteral("snapshot"));
            return std::optional<quint64>();
        });
        return fixture.make();
    }

    // The calls whose text starts with prefix.
    QStringList callsTo(const QString& prefix) const {
        return calls.filter(
            QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix)));
    }

    QStringList calls;
    ManualSleeper* sleeper = nullptr;

private:
    void note(const QString& call) {
        calls.append(sleeper ? call + QLatin1Char('@') + QString::number(sleeper->elapsed())
                             : call);
    }
};

// A fixture whose model sleeps on a manual timeline and notes its calls in log; make() returns
// it settled after construction, with no call noted yet.
class SleepingModelFixture {
public:
    AppModel& make() {
        fixture.dependencies.loopSleep = sleeper.sleeping();
        log->sleeper = &sleeper;
        AppModel& model = CallLog::make(fixture, log);
        ManualSleeper::drain();
        log->calls.clear();
        return model;
    }

    AppModelFixture fixture;
    ManualSleeper sleeper{fixture.now};
    const std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
};

} // namespace pelicarte::testing
