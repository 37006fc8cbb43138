/*
 * Declares the two roles and their text form, which converts back without loss.
 */
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace pelicarte {

enum class ReadingRole { user, assistant };

QString rawValue(ReadingRole role);
std::optional<ReadingRole> readingRoleFromRawValue(QStringView raw);

} // namespace pelicarte
