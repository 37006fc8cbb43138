#pragma once

#include "PelicarteKit/recovery/OneClickRecoverError.h"
#include "PelicarteKit/recovery/OneClickRecoverResult.h"

#include <variant>

namespace pelicarte {

// A one-click recovery's result: the new session, or why there is none.
using OneClickRecoverOutcome = std::variant<OneClickRecoverResult, OneClickRecoverError>;

} // namespace pelicarte
