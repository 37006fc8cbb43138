#pragma once

#include "PelicarteCore/telemetry/TelemetryUploading.h"

#include <functional>

namespace pelicarte::testing {

// Counts the payloads it is handed and answers each as the test says: delivered unless told.
class CountingUploads final : public TelemetryUploading {
public:
    using Answer = std::function<TelemetryUploadOutcome()>;

    explicit CountingUploads(
        int& uploads, Answer answer = [] { return TelemetryUploadOutcome::delivered; })
        : m_uploads(uploads), m_answer(std::move(answer)) {}

    QCoro::Task<TelemetryUploadOutcome> upload(QByteArray) override {
        ++m_uploads;
        co_return m_answer();
    }

private:
    int& m_uploads;
    const Answer m_answer;
};

} // namespace pelicarte::testing
