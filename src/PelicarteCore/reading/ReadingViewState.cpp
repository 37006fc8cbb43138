#include "PelicarteCore/reading/ReadingViewState.h"

namespace pelicarte {

ReadingRenderFingerprint ReadingViewState::renderFingerprint() const {
    const auto* messages = std::get_if<ReadingViewContent::Messages>(&content.value);
    return {
        .content = messages ? ReadingRenderFingerprint::ContentPart(
                                  ReadingRenderFingerprint::messagesPart(*messages))
                            : ReadingRenderFingerprint::Other{content},
        .isWorking = isWorking,
        .prompt = prompt,
        .todos = todos,
        .queuedMessages = queuedMessages,
        .transcriptRecordCount = transcriptRecordCount,
        .undisplayedRecordCount = undisplayedRecordCount,
        .resolvedByNewestFallback = resolvedByNewestFallback,
        .resolvedByAmbiguousCwd = resolvedByAmbiguousCwd,
    };
}

} // namespace pelicarte
