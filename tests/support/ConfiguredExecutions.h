#pragma once

#include "PelicarteCore/ssh/SystemCommandExecutionMaking.h"

namespace pelicarte::testing {

// A program started with "-F <config>" before its arguments: ssh and scp read the configuration of
// the account's home from the password database, not $HOME.
class ConfiguredExecutions final : public SystemCommandExecutionMaking {
public:
    ConfiguredExecutions(QString program, QString config)
        : m_program(std::move(program)), m_config(std::move(config)) {}
    SystemCommandExecution execution(const QStringList& arguments) const override {
        return SystemCommandExecution::foundation(
            m_program, QStringList{QStringLiteral("-F"), m_config} + arguments);
    }

private:
    const QString m_program;
    const QString m_config;
};

} // namespace pelicarte::testing
