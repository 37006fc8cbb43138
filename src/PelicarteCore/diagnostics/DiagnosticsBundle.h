#pragma once

#include "PelicarteCore/diagnostics/DiagnosticsServerSummary.h"

#include <QList>

namespace pelicarte::DiagnosticsBundle {

inline constexpr int defaultMaxLength = 9000;

// The scrubbed plain-text support report, at most maxLength bytes of UTF-8; the oldest log
// lines give way first.
QString build(const QString& appVersion, const QString& platform, const QString& osVersion,
              const QString& deviceName, const std::optional<QString>& deviceKeyFingerprint,
              const QList<DiagnosticsServerSummary>& servers, const QString& logText,
              const QDateTime& generatedAt, int maxLength);

// The newest whole lines that fit, behind a trim marker.
QString trimmedTail(const QString& text, int budgetBytes);
// The last maxBytes bytes, starting at a character boundary.
QString byteSafeSuffix(const QString& text, int maxBytes);

} // namespace pelicarte::DiagnosticsBundle
