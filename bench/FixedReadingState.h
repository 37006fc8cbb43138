#pragma once

#include "PelicarteKit/reading/ReadingStateFetching.h"

#include <QCoro/QCoroTask>

namespace pelicarte {

// Fetches that answer one state at once and record nothing.
class FixedReadingState final : public ReadingStateFetching {
public:
    explicit FixedReadingState(ReadingViewState state) : m_state(std::move(state)) {}
    // The loading placeholder: the benchmark puts what it measures on screen itself.
    FixedReadingState()
        : m_state{
              {ReadingViewContent::Loading{}}, false, std::nullopt, {}, {}, 0, 0, false, false} {}

    QCoro::Task<ReadingViewState> readingViewState(QUuid, QString, std::optional<QString>,
                                                   AppModelTaskScope) override {
        co_return m_state;
    }
    QCoro::Task<bool> reportReadingMisrender(QUuid, QString, std::optional<QString>,
                                             AppModelTaskScope) override {
        co_return false;
    }

private:
    const ReadingViewState m_state;
};

} // namespace pelicarte
