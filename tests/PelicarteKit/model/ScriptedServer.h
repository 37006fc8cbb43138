#pragma once

#include "ManualSleeper.h"

#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"

#include "PelicarteCore/concurrency/TimerTimeout.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ConnectionFactoriesBy.h"

#include <QTimer>

#include <functional>
#include <memory>

namespace pelicarte::testing {

// What a scripted server does with one command: print text, or fail.
struct ScriptedReply {
    QString output;
    std::exception_ptr failure;

    static ScriptedReply text(QString output) { return {std::move(output), nullptr}; }
    template <typename Error> static ScriptedReply error(Error error) {
        return {{}, std::make_exception_ptr(std::move(error))};
    }
};

// A server whose tmux answers come from the test: every command is recorded and answered by
// reply (by default the listing, the sweep and the rest print nothing). A command for which hold
// returns true waits until release() is called.
class ScriptedServer {
public:
    class Connection : public SSHConnection {
    public:
        explicit Connection(ScriptedServer& server) : m_server(server) {}
        int closes = 0;

    protected:
        QCoro::Task<QString> doRunCommand(QString command,
                                          CancellationToken cancellation) override {
            m_server.commands.append(command);
            if (m_server.hold && m_server.hold(command)) {
                const auto gate = m_server.m_gate;
                co_await TimerTimeout(*gate);
            }
            cancellation.throwIfCancelled();
            const ScriptedReply reply = m_server.reply(command);
            if (reply.failure)
                std::rethrow_exception(reply.failure);
            co_return reply.output;
        }
        QCoro::Task<std::shared_ptr<SSHTerminalChannel>> doOpenTerminal(int, int) override {
            throw SSHError::channelClosed();
        }
        QCoro::Task<void> doClose() override {
            ++closes;
            ++m_server.closes;
            co_return;
        }

    private:
        ScriptedServer& m_server;
    };

    class Factory : public SSHConnectionFactoryProviding {
    public:
        explicit Factory(ScriptedServer& server) : m_server(server) {}
        QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server) override {
            ++m_server.connects;
            if (m_server.connectFailure)
                std::rethrow_exception(m_server.connectFailure);
            co_return std::make_shared<Connection>(m_server);
        }

    private:
        ScriptedServer& m_server;
    };

    // Makes the fixture's models connect here, each operation on a connection of its own.
    void install(AppModelFixture& fixture) {
        fixture.dependencies.connectionQuietSpell = std::chrono::milliseconds(0);
        fixture.dependencies.backgroundConnectionFactoryProvider =
            pelicarte::testing::connectionFactoriesBy(
                [this](std::shared_ptr<SecretStoring>, std::shared_ptr<KnownHostsStoring>) {
                    return std::make_shared<Factory>(*this);
                });
    }

    void release() {
        hold = nullptr;
        m_gate->start(0);
    }

    // The commands sent so far that contain text.
    qsizetype sent(const QString& text) const {
        return std::count_if(commands.cbegin(), commands.cend(),
                             [&](const QString& command) { return command.contains(text); });
    }

    std::function<ScriptedReply(const QString&)> reply = [](const QString&) {
        return ScriptedReply::text({});
    };
    std::function<bool(const QString&)> hold;
    std::exception_ptr connectFailure;
    QStringList commands;
    int connects = 0;
    int closes = 0;

private:
    std::shared_ptr<QTimer> m_gate = [] {
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        return timer;
    }();
};

// One listing line of a session as listAllSessions prints it.
inline QString listingLine(const QString& name, const QString& socket = QStringLiteral("default"),
                           const QString& title = {}) {
    return QStringList{socket,
                       QStringLiteral("$1"),
                       name,
                       QStringLiteral("1"),
                       QStringLiteral("0"),
                       QStringLiteral("1700000000"),
                       QStringLiteral("1700000000"),
                       QStringLiteral("bash"),
                       title}
               .join(QChar(0x1f)) +
           QLatin1Char('\n');
}

inline bool isListing(const QString& command) {
    return command == TmuxCommands::listAllSessions;
}

// A pane sample of a server whose panes no sweep keeps: a refresh's, or a sweep's with or
// without its host name probe.
inline bool isSweep(const QString& command) {
    return command == TmuxCommands::captureAllPaneTails() ||
           command == TmuxCommands::hostnameThenPaneTails({});
}

// The slower half's discovery round of a server whose agent files no pane keeps.
inline bool isDiscoveryRound(const QString& command) {
    return command == TmuxCommands::discoveryRound({}, {}, {});
}

// The deputy directory's read, as sent within a command.
inline QString deputyDirectoryRead() {
    return TmuxCommands::escape(TmuxCommands::fetchDeputyDirectoryScript);
}

// What TmuxCommands::together prints for parts that printed these texts and exited so.
inline QString partsOutput(const QList<std::pair<QString, int>>& parts) {
    QString output;
    for (const auto& [text, status] : parts)
        output += text + QStringLiteral("\n\x1fpelicarte-part ") + QString::number(status) +
                  QLatin1Char('\n');
    return output;
}

// What the discovery round prints when its listing, titles, agent files, agent list, bindings
// and working-dir parts print these.
inline QString discoveryRoundOutput(const QString& listing, const QString& ids = {},
                                    const QList<std::pair<QString, int>>& extras = {
                                        {{}, 0}, {{}, 0}, {{}, 0}}) {
    return partsOutput(QList<std::pair<QString, int>>{{listing, 0}, {{}, 0}, {ids, 0}} + extras);
}

// Notes each sample a model's sampling publishes ("sampled", once its prune has run), the reply
// authority each sampled row was granted ("authority@<epoch>") and its discovery's full sweeps
// ("sweptInFull").
class ExtrasRecorder : public QObject {
public:
    explicit ExtrasRecorder(AppModel& model) {
        connect(&model.statusSampling(), &StatusSampling::sweepPruned, this,
                [this] { calls.append(QStringLiteral("sampled")); });
        connect(&AppEventBus::shared(), &AppEventBus::terminalPaneSampleAccepted, this,
                [this](const TerminalPaneSampleAuthority& authority) {
                    calls.append(QStringLiteral("authority@") + QString::number(authority.epoch));
                });
        connect(&model.sessionDiscoveryService(), &SessionRefreshing::serverSweptInFull, this,
                [this] { calls.append(QStringLiteral("sweptInFull")); });
    }

    qsizetype count(const QString& prefix) const {
        return std::count_if(calls.cbegin(), calls.cend(),
                             [&](const QString& call) { return call.startsWith(prefix); });
    }

    QStringList calls;
};

// A sampled pane with no agent and no title: the session belongs only under Other terminals.
inline void noteSampledShell(AppModel& model, const SessionStateKey& key) {
    model.statusSamplingService().noteScrollbackTail(key, QStringLiteral("$ "));
}

} // namespace pelicarte::testing
