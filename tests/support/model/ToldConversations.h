#pragma once

#include "PelicarteCore/model/LiveTitleKey.h"
#include "PelicarteCore/model/ProviderSessionRef.h"

namespace pelicarte {

class SessionTitles;

namespace testing {

// The conversation a session's agent runs, as the records the agents publish beside their
// sessions tell it: a Claude one through a sidecar pass of its record alone, another agent's
// through an id listing of the server that names only it, so the server's earlier non-Claude
// conversations are forgotten. No record tells of any other kind: asking for one fails the test.
void tellConversation(SessionTitles& titles, const LiveTitleKey& session,
                      const ProviderSessionRef& conversation);

} // namespace testing
} // namespace pelicarte
