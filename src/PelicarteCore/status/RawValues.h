#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

// Text coding of the string-backed enumerations: the raw value is the case name, listed in case
// order.
namespace pelicarte::RawValues {

template <typename E, std::size_t N>
QString name(const std::array<QStringView, N>& names, E value) {
    return names.at(static_cast<std::size_t>(value)).toString();
}

template <typename E, std::size_t N>
std::optional<E> parse(const std::array<QStringView, N>& names, QStringView raw) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == raw)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

} // namespace pelicarte::RawValues
