#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace dictation {

// The host's topic summariser of meeting mode. A failure is thrown to the caller.
class MeetingTopicSummarizing {
public:
    virtual ~MeetingTopicSummarizing() = default;

    // The raw topic of the stripped, capped transcript, or nothing to say.
    virtual QCoro::Task<std::optional<QString>> summarizeTopic(QString transcript) = 0;
};

} // namespace dictation
