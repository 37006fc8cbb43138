#pragma once

#include <QUuid>

namespace pelicarte {

class AppModel;

// What a server's sidebar row reports of its connection, in the order of the cases.
enum class ServerRowStatus { none, connecting, failed, stale };

// A failing or in-progress connection outranks the stale-snapshot mark, which shows only while
// the server is idle or connected. Reads the model only.
ServerRowStatus rowStatus(AppModel& model, const QUuid& serverId);

} // namespace pelicarte
