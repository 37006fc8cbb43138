#pragma once

#include "PelicarteCore/process/SystemCommandProcess.h"
#include "PelicarteCore/process/SystemCommandReapedOutput.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace pelicarte {

// A child ready to launch, with the two ways its run can end: reaping the output after the exit,
// or detaching the pipes when the result was given without it.
struct SystemCommandExecution {
    std::shared_ptr<SystemCommandProcess> process;
    std::function<SystemCommandReapedOutput()> reapOutput;
    std::function<void()> detachPipes;
    // Calls onExceeded once the standard output passes limit bytes and stops reading it; absent
    // for executions that cannot watch their output.
    std::function<void(qsizetype limit, std::function<void()> onExceeded)> limitStandardOutput;

    // The production child: the program with the application's environment, an empty standard
    // input held open until its run ends, its standard output and standard error drained from
    // two pipes. Not launched yet.
    static SystemCommandExecution foundation(const QString& executable,
                                             const QStringList& arguments);
};

// Output bytes as text; invalid UTF-8 becomes U+FFFD, never an error.
QString decodeCommandOutput(const QByteArray& bytes);

} // namespace pelicarte
