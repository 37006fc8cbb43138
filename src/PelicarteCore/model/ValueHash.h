#pragma once

#include <QHashFunctions>

#include <optional>
#include <tuple>

namespace pelicarte {

// Combines the hashes of a value's fields in order; an optional adds its presence, then its value.
class ValueHash {
public:
    explicit ValueHash(size_t seed) : m_hash(seed) {}

    template <typename T> ValueHash& add(const T& value) {
        using ::qHash;
        m_hash ^= qHash(value, 0) + 0x9e3779b9 + (m_hash << 6) + (m_hash >> 2);
        return *this;
    }

    template <typename T> ValueHash& add(const std::optional<T>& value) {
        add(value.has_value());
        return value ? add(*value) : *this;
    }

    ValueHash& add(double value) {
        // Negative zero equals zero, so it must hash alike.
        return add<double>(value == 0.0 ? 0.0 : value);
    }

    size_t result() const { return m_hash; }

private:
    size_t m_hash;
};

// The hash of a value whose fields() ties its fields in declaration order.
template <typename T> size_t hashFields(const T& value, size_t seed) {
    ValueHash hash(seed);
    std::apply([&hash](const auto&... field) { (hash.add(field), ...); }, value.fields());
    return hash.result();
}

} // namespace pelicarte
