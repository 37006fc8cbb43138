#pragma once

#include "PelicarteKit/detached/DetachedConversationRef.h"

#include <QCoro/QCoroTask>

namespace pelicarte {

// What the detached conversation rows ask of the model's help: a title for an unnamed
// conversation, and a scan of the recent ones for those cut off mid-task.
class DetachedAssistsAsking {
public:
    // How many conversations one scan judges at most.
    static constexpr int resumeScanBatchLimit = 25;

    // Asks the model for a title of an unnamed conversation; stored only while it is still
    // listed and still unnamed. Failures are silent.
    virtual QCoro::Task<void> generateProvisionalTitle(DetachedConversationRef ref) = 0;
    // The first `limit` eligible, unjudged listed conversations, one after another.
    virtual QCoro::Task<void> scanRecentDetachedForResume(double recencyCutoffSeconds,
                                                          int limit) = 0;

protected:
    ~DetachedAssistsAsking() = default;
};

} // namespace pelicarte
