#pragma once

#include "FakeLiveDebugSession.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/events/RecoveryTriggerSources.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/DefaultsStore.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/InMemoryKeychainStore.h"
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/persistence/InMemoryServerStore.h"
#include "PelicarteCore/persistence/InMemoryWorkspaceStore.h"
#include "PelicarteCore/ssh/DeviceKeyFileStore.h"

#include "support/RunTask.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace pelicarte::testing {

// An application model over in-memory stores, with its defaults in INI files and its support
// folder ($XDG_DATA_HOME) in a temporary folder, a fixed clock, a log of its own and recovery
// events that only the test raises.
class AppModelFixture {
    // First, so that it goes last: the model and its defaults write into it while they close.
    QTemporaryDir m_folder;

public:
    AppModelFixture() : m_previousDataHome(qgetenv("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", m_folder.filePath(QStringLiteral("data")).toUtf8());
        dependencies.serverStore = servers;
        dependencies.workspaceStore = workspaces;
        dependencies.keychain = keychain;
        dependencies.knownHosts = std::make_shared<InMemoryKnownHostsStore>();
        dependencies.gatewaySession =
            std::make_shared<GatewaySession>(false, GatewaySession::LoadDependencies{});
        dependencies.deviceKeyFileStore = [this] {
            return std::make_unique<DeviceKeyFileStore>(m_folder.filePath(QStringLiteral("key")));
        };
        dependencies.clock = [this] { return now; };
        dependencies.diagnosticLog = &log;
        // The owner says yes without a dialog, which would outlive the test and cover the
        // windows of later ones; tests of the prompt put their own answer here.
        dependencies.ownerAuthorization = [](QString) -> QCoro::Task<bool> { co_return true; };
        // The tests run as root, which the stored-credential gate would let through unasked; the
        // model takes itself for an ordinary user unless a test says otherwise.
        dependencies.effectiveUserId = 1000;
        dependencies.recoveryTriggers = recoveryTriggers;
        dependencies.liveDebugSessionFactory = [this](LiveDebugSessioning::Callbacks callbacks) {
            auto session = std::make_unique<FakeLiveDebugSession>(std::move(callbacks));
            liveDebug = session.get();
            return session;
        };
    }
    ~AppModelFixture() {
        model.reset();
        qputenv("XDG_DATA_HOME", m_previousDataHome);
    }

    // The standard defaults (also the theme and preference defaults) open at the first model.
    template <typename Model = AppModel> Model& make() {
        if (!dependencies.standardDefaults)
            dependencies.standardDefaults = DefaultsStore::inFile(standardPath());
        auto made = std::make_unique<Model>(dependencies);
        Model& result = *made;
        model = std::move(made);
        return result;
    }

    // Writes the standard defaults file as an earlier run would have, before any model opens it:
    // values are read back from the INI text, not from QSettings' in-process cache.
    void seedStandard(const std::function<void(QSettings&)>& write) {
        const QString scratch = m_folder.filePath(QStringLiteral("seed-%1.ini").arg(++m_seeds));
        {
            QSettings settings(scratch, QSettings::IniFormat);
            write(settings);
        }
        QFile::remove(standardPath());
        QFile::copy(scratch, standardPath());
    }

    QString standardPath() const { return m_folder.filePath(QStringLiteral("standard.ini")); }
    QString dataHome() const { return m_folder.filePath(QStringLiteral("data")); }
    // The standard defaults file as written so far, read afresh.
    std::unique_ptr<QSettings> writtenStandard() const {
        dependencies.standardDefaults->sync();
        return std::make_unique<QSettings>(standardPath(), QSettings::IniFormat);
    }

    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    std::shared_ptr<InMemoryServerStore> servers = std::make_shared<InMemoryServerStore>();
    std::shared_ptr<InMemoryWorkspaceStore> workspaces = std::make_shared<InMemoryWorkspaceStore>();
    std::shared_ptr<InMemoryKeychainStore> keychain = std::make_shared<InMemoryKeychainStore>();
    DiagnosticLog log{500, std::nullopt, 1};
    std::shared_ptr<RecoveryTriggerSources> recoveryTriggers =
        std::make_shared<RecoveryTriggerSources>();
    AppModelDependencies dependencies;
    std::unique_ptr<AppModel> model;
    // The live-debug session of the newest model.
    FakeLiveDebugSession* liveDebug = nullptr;

private:
    int m_seeds = 0;
    QByteArray m_previousDataHome;
};

// A saved server named name, at "<name>.example":22.
inline Server namedServer(const QString& name) {
    Server server;
    server.id = QUuid::createUuid();
    server.lifetimeToken = QUuid::createUuid();
    server.displayName = name;
    server.hostname = name.toLower() + QStringLiteral(".example");
    server.port = 22;
    return server;
}

// The messages the log holds in category, oldest first.
inline QStringList logMessages(const DiagnosticLog& log, const QString& category) {
    QStringList messages;
    for (const DiagnosticEntry& entry : log.snapshot())
        if (entry.category == category)
            messages.append(entry.message);
    return messages;
}

} // namespace pelicarte::testing
