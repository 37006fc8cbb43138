#pragma once

#include <QList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>

namespace pelicarte {

// Starts every server's pass at once (a task runs to its first suspension when made), so one slow
// server holds up no other; then awaits them all.
QCoro::Task<void> eachServerAtOnce(QList<QUuid> serverIds,
                                   std::function<QCoro::Task<void>(QUuid)> pass);

} // namespace pelicarte
