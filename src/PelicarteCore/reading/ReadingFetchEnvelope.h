#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>

namespace pelicarte {

// What a transcript read script printed: the transcript and the marker lines around it (how the
// file was found, how many files matched the pane's folder, its stat, or that it is unchanged).
struct ReadingFetchEnvelope {
    // How the script found the file.
    enum class Resolution { exact, cwd, newest, workspace };

    QString payload;
    std::optional<QString> stat;
    std::optional<Resolution> resolution;
    std::optional<qint64> cwdCandidateCount;
    bool unchanged = false;

    bool operator==(const ReadingFetchEnvelope&) const = default;

    static inline const QString statMarkerPrefix = QStringLiteral("@@PELICARTE-READING-STAT:");
    static inline const QString unchangedMarker = QStringLiteral("@@PELICARTE-READING-UNCHANGED@@");
    static inline const QString resolveMarkerPrefix =
        QStringLiteral("@@PELICARTE-READING-RESOLVE:");
    static inline const QString candidatesMarkerPrefix =
        QStringLiteral("@@PELICARTE-READING-CANDIDATES:");
    static inline const QString markerSuffix = QStringLiteral("@@");

    // Never fails: marker lines that match no known marker are dropped, and a marker may stand
    // on any line.
    static ReadingFetchEnvelope parse(QStringView output);

    // Found by working directory while more than one file matched it.
    bool resolvedByAmbiguousCwd() const;
    static bool showsPossibleMismatchWarning(std::optional<Resolution> resolution,
                                             std::optional<qint64> cwdCandidateCount);

    static QString rawValue(Resolution resolution);
    static std::optional<Resolution> resolutionFromRawValue(QStringView raw);

    // Found by argument lookup only, so it never hides the other qHash overloads.
    friend size_t qHash(Resolution resolution, size_t seed = 0) {
        return ::qHash(rawValue(resolution), seed);
    }
};

} // namespace pelicarte
