#include "PelicarteApp/StandardAppModels.h"

#include "PelicarteKit/livedebug/views/DiagnosticsUploader.h"
#include "PelicarteKit/livedebug/views/LiveDebugRelaySessions.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/MakeAppModel.h"

namespace pelicarte {

std::unique_ptr<AppModel> StandardAppModels::makeModel() const {
    return makeAppModel({}, std::make_shared<LiveDebugRelaySessions>(),
                        DiagnosticsUploader::production());
}

} // namespace pelicarte
