#pragma once

#include "PelicarteKit/account/OwnerAuthorizing.h"

#include <functional>

namespace pelicarte::testing {

// Answers with a test's own answer as it stands at each question.
class AnsweringOwner final : public OwnerAuthorizing {
public:
    using Answer = std::function<QCoro::Task<bool>(QString reason)>;
    explicit AnsweringOwner(const Answer& answer) : m_answer(answer) {}
    QCoro::Task<bool> authorize(QString reason) override { return m_answer(std::move(reason)); }

private:
    const Answer& m_answer;
};

} // namespace pelicarte::testing
