#pragma once

#include "PelicarteCore/model/SessionTarget.h"

namespace pelicarte {

struct AdditiveSessionKind;

// The drag item of the computed session groups: dropped on a workspace it files the session there
// as well, leaving it in its other workspaces.
using AdditiveSessionTarget = SessionTarget<AdditiveSessionKind>;

} // namespace pelicarte
