#pragma once

#include "PelicarteCore/process/SystemCommandExecution.h"

#include <QStringList>

namespace pelicarte {

// How a child program is started from its command-line arguments.
class SystemCommandExecutionMaking {
public:
    virtual SystemCommandExecution execution(const QStringList& arguments) const = 0;

protected:
    ~SystemCommandExecutionMaking() = default;
};

} // namespace pelicarte
