#pragma once

#include "PelicarteKit/model/AppModelDependencies.h"

#include <functional>
#include <memory>

namespace pelicarte {

class AppModel;
class LiveDebugSessionMaking;
class ProblemReportUploading;

// Called before each file-backed store opens, with its place in the order (1 to 16); a throw
// there counts as that store failing to open.
using StoreOpeningCheck = std::function<void(int position)>;

// The one model of the process: all sixteen stores file-backed, or, as soon as any one cannot be
// opened, empty in-memory twins of all sixteen with storageIsEphemeral set, never a mix. The
// signed-in state restores from its own secret store record either way. The live-debug session
// comes from liveDebugSessions (none: one that never starts) and problem reports go through
// problemReports (none: they cannot be sent). Never fails; GUI thread.
std::unique_ptr<AppModel>
makeAppModel(const StoreOpeningCheck& check = {},
             std::shared_ptr<LiveDebugSessionMaking> liveDebugSessions = {},
             std::shared_ptr<ProblemReportUploading> problemReports = {});

} // namespace pelicarte
