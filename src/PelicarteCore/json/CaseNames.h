#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace pelicarte {

// The texts an enumeration is coded by: one per case, listed in case order.
template <typename E, std::size_t N> class CaseNames {
public:
    constexpr explicit CaseNames(const std::array<QStringView, N>& names) : m_names(names) {}

    QList<E> allCases() const {
        QList<E> cases;
        for (std::size_t i = 0; i < N; ++i)
            cases.append(static_cast<E>(i));
        return cases;
    }

    QString name(E value) const { return m_names.at(static_cast<std::size_t>(value)).toString(); }

    // Exact and case-sensitive; nothing for any other text.
    std::optional<E> parse(QStringView text) const {
        for (std::size_t i = 0; i < N; ++i) {
            if (m_names[i] == text)
                return static_cast<E>(i);
        }
        return std::nullopt;
    }

private:
    std::array<QStringView, N> m_names;
};

} // namespace pelicarte
