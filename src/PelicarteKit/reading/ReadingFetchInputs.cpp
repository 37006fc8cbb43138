/*
 * Matches the agent kind with the facts its transcript can be found by, and answers none when they
 * are absent.
 */
#include "PelicarteKit/reading/ReadingFetchInputs.h"

namespace pelicarte {

ReadingFetchInputs::Reader ReadingFetchInputs::reader() const {
    switch (kind) {
    case AgentKind::claude:
        return conversationId.value_or(QString()).isEmpty() ? Reader::none : Reader::claude;
    case AgentKind::codex:
    case AgentKind::gemini:
    case AgentKind::qwen:
        return !workingDirectory.isEmpty() || exactPath.has_value() ? Reader::otherAgent
                                                                    : Reader::none;
    // No reader serves these kinds, whatever else is known.
    case AgentKind::grok:
    case AgentKind::unknown:
        break;
    }
    return Reader::none;
}

} // namespace pelicarte
