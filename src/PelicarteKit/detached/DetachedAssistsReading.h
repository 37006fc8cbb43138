#pragma once

#include "PelicarteKit/detached/DetachedConversationRef.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/dispatch/ResumeAssessment.h"

#include <QString>

#include <optional>

namespace pelicarte {

// What the detached conversation rows show of the model's help: each conversation's title, AI
// given or its own, and whether it looks cut off mid-task.
class DetachedAssistsReading {
public:
    // Its own title; for an unnamed one "(unnamed) " and the AI title, else "(unnamed)".
    virtual QString detachedDisplayTitle(const DetachedConversationRef& ref) const = 0;
    virtual bool detachedTitleIsProvisional(const DetachedConversationRef& ref) const = 0;
    virtual bool canGenerateProvisionalTitle(const DetachedConversationRef& ref) const = 0;
    // The conversation's verdict, when one was given.
    virtual std::optional<ResumeAssessment> resumeAssessment(const QString& sessionId) const = 0;
    virtual bool detachedLooksUnfinished(const DetachedConversationRef& ref) const = 0;
    virtual qsizetype detachedUnfinishedCount() const = 0;
    virtual const Published<bool>& resumeScanInProgress() const = 0;

protected:
    ~DetachedAssistsReading() = default;
};

} // namespace pelicarte
