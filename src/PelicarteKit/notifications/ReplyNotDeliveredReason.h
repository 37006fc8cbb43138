#pragma once

namespace pelicarte {

// Why a reply typed in the application did not reach its session; every reason but the ended
// session reads as unreachable.
enum class ReplyNotDeliveredReason { sessionEnded, unreachable };

} // namespace pelicarte
