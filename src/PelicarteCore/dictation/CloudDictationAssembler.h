#pragma once

#include <QString>

namespace pelicarte {

// Joins the cloud service's final transcripts into one running text. A final that restates or
// corrects the previous one replaces that final's tail in place instead of being appended.
struct CloudDictationAssembler {
    QString text;
    // The most recent final, exactly as received.
    QString lastFinalText;

    void ingestFinal(const QString& final);
    void reset();

    bool operator==(const CloudDictationAssembler&) const = default;
};

} // namespace pelicarte
