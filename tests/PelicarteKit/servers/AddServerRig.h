/*
 * Builds the surroundings an add-server sheet needs and gives tests short ways to reach its
 * widgets by object name. The rig puts its own secret store and known hosts into the fixture's
 * dependencies, makes the model and waits for the device key; after that a test may change the
 * rig's public settings and call open(). The environment passed to a sheet copies most of those
 * settings and reads the host list through the rig, which therefore has to outlive the sheet.
 */
#pragma once

#include "PelicarteCore/persistence/SecretStore.h"
#include "PelicarteCore/ssh/FileKnownHostsStore.h"
#include "PelicarteCore/ssh/StandardSSHTransports.h"
#include "PelicarteKit/model/AppModelDependencies.h"
#include "PelicarteKit/screens/mainwindow/AddServerServices.h"
#include "PelicarteKit/servers/views/AddServerView.h"
#include "PelicarteKit/servers/views/FailureBlock.h"
#include "PelicarteKit/servers/views/QuickStartRowButton.h"
#include "PelicarteKit/servers/views/SymbolLabel.h"
#include "support/RunTask.h"
#include "support/SecretServiceBus.h"
#include "support/model/AppModelFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pelicarte::testing {

// The system's ssh opened by the test's own function; libssh as in the product.
class ScriptedSystemSSH final : public StandardSSHTransports {
public:
    using Open = std::function<QCoro::Task<std::shared_ptr<SSHConnection>>(QString hostAlias)>;

    explicit ScriptedSystemSSH(Open open) : m_open(std::move(open)) {}

    // The one opening that is overridden; the rest is inherited. The function's task is handed on
    // as it is, without a coroutine in between.
    QCoro::Task<std::shared_ptr<SSHConnection>> openSystemSSH(QString hostAlias) const override {
        return m_open(std::move(hostAlias));
    }

private:
    // Keeps the closure alive. A coroutine lambda reads its captures from the closure even after
    // it has been suspended, so this object has to outlive the tasks it returns.
    const Open m_open;
};

// An application model whose device key and passwords live in a real Secret Service (with or
// without a collection to keep them in) and whose pinned host keys live in a temporary file, and
// add-server sheets over it.
class AddServerRig {
public:
    // The order matters: the stores are replaced before make() builds the model from the
    // dependencies, and the key file is passed on to the connections last.
    explicit AddServerRig(
        SecretServiceBus::LoginCollection login = SecretServiceBus::LoginCollection::unlocked)
        : secrets(login) {
        fixture.dependencies.secretStore = std::make_shared<SecretStore>();
        fixture.dependencies.knownHosts = knownHosts;
        model = &fixture.make();
        bootstrapUntilTheDeviceKey(*model);
        // The sheet's sign-ins read the device key where the model keeps it.
        connections.deviceKeyFile = fixture.dependencies.deviceKeyFileStore;
    }

    // The host list is read when the sheet asks for it, so later changes to sshConfigHosts are
    // still seen. Everything else is copied now, so a limit changed after this call does not reach
    // the sheet.
    AddServerView::Environment environment() {
        AddServerView::Environment made;
        made.readSSHConfig = [this] { return sshConfigHosts; };
        made.loginName = loginName;
        made.connections = connections;
        made.sshConfigFile = sshConfigFile;
        made.sshConfigConnectLimit = connectLimit;
        made.sshConfigCommandLimit = commandLimit;
        return made;
    }

    AddServerView* open(std::optional<Server> editing = std::nullopt) {
        return openWith(environment(), std::move(editing));
    }

    // The caller owns the returned sheet, which has no parent. Ids reported through the sheet's
    // callback are collected in added.
    AddServerView* openWith(AddServerView::Environment made,
                            std::optional<Server> editing = std::nullopt) {
        auto* const sheet = new AddServerView(
            addServerServices(*model), std::move(editing),
            [this](const QUuid& id) { added.append(id); }, nullptr, std::move(made));
        // Otherwise closing the sheet would delete it while the test still holds a pointer to it.
        sheet->setAttribute(Qt::WA_DeleteOnClose, false);
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        return sheet;
    }

    // Members are built in this order and destroyed in reverse: the bus exists before the fixture
    // and outlasts it, and the folder is there before knownHosts asks it for a path.
    SecretServiceBus secrets;
    QTemporaryDir folder;
    AppModelFixture fixture;
    std::shared_ptr<FileKnownHostsStore> knownHosts =
        std::make_shared<FileKnownHostsStore>(folder.filePath(QStringLiteral("known.json")));
    AppModel* model = nullptr;
    QList<SSHConfigHost> sshConfigHosts;
    QString loginName = QStringLiteral("tester");
    SSHConnectionFactory::Dependencies connections;
    std::optional<QString> sshConfigFile;
    std::chrono::milliseconds connectLimit = std::chrono::seconds(8);
    std::chrono::milliseconds commandLimit = std::chrono::seconds(90);
    QList<QUuid> added;
};

// Searches the whole tree below the sheet. A missing name or a widget of another type is reported
// with the name and gives null.
template <typename W> W* child(QWidget* sheet, const QString& name) {
    W* const found = sheet->findChild<W*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

inline QLineEdit* field(QWidget* sheet, const char* name) {
    return child<QLineEdit>(sheet, QString::fromLatin1(name));
}

inline void setText(QWidget* sheet, const char* name, const QString& text) {
    field(sheet, name)->setText(text);
}

inline QPushButton* button(QWidget* sheet, const char* name) {
    return child<QPushButton>(sheet, QString::fromLatin1(name));
}

inline QuickStartRowButton* row(QWidget* sheet, const QString& name) {
    return child<QuickStartRowButton>(sheet, name);
}

// Asks for visibility relative to the sheet, so a widget that is merely scrolled out of view still
// counts as shown.
inline bool shown(QWidget* sheet, const char* name) {
    QWidget* const widget = child<QWidget>(sheet, QString::fromLatin1(name));
    return widget && widget->isVisibleTo(sheet);
}

inline QString labelText(QWidget* sheet, const char* name) {
    return child<SymbolLabel>(sheet, QString::fromLatin1(name))->text();
}

} // namespace pelicarte::testing
