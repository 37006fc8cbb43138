#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/SteeringSuggestion.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace pelicarte {

// What a suggestion banner asks of the place that holds its session: sending a suggestion into
// the session, and whether that send runs or why it last failed.
class SteeringSuggestionSending {
public:
    virtual QCoro::Task<void> deliverSteeringSuggestion(SteeringSuggestion suggestion) = 0;
    virtual const Published<bool>& steeringSendInFlight() const = 0;
    virtual const Published<std::optional<QString>>& steeringSendError() const = 0;

protected:
    ~SteeringSuggestionSending() = default;
};

} // namespace pelicarte
