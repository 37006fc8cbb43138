#pragma once

#include "PelicarteKit/model/OneClickRecoverError.h"
#include "PelicarteKit/model/OneClickRecoverResult.h"

#include <variant>

namespace pelicarte {

// A one-click recovery's result: the new session, or why there is none.
using OneClickRecoverOutcome = std::variant<OneClickRecoverResult, OneClickRecoverError>;

} // namespace pelicarte
