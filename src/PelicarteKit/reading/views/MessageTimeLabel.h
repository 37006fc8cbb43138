#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace pelicarte {

// The time a message row shows: the clock time today, "Yesterday" and the time, the weekday in
// the past week, month and day this year, and the full date for other years. The four ICU
// formatters are made once, in the locale current at first use, and shared by every row.
class MessageTimeLabel {
public:
    static std::optional<QString> timeLabel(const std::optional<QDateTime>& time,
                                            const QDateTime& now = QDateTime::currentDateTime(),
                                            const QTimeZone& zone = QTimeZone::systemTimeZone());
};

} // namespace pelicarte
