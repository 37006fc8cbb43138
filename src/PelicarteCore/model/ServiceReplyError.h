#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace pelicarte {

// The common shape of the errors of the maker's service clients: a kind, and for the kind that
// stands for an unexpected reply, its HTTP status and body.
template <typename Kind> class ServiceReplyError : public std::runtime_error {
public:
    Kind kind() const { return m_kind; }
    // Present only for the reply kind.
    std::optional<int> status() const { return m_status; }
    const QString& text() const { return m_text; }

    bool operator==(const ServiceReplyError& other) const {
        return m_kind == other.m_kind && m_status == other.m_status && m_text == other.m_text;
    }

protected:
    ServiceReplyError(const char* what, Kind kind, std::optional<int> status, QString text)
        : std::runtime_error(what), m_kind(kind), m_status(status), m_text(std::move(text)) {}

private:
    Kind m_kind;
    std::optional<int> m_status;
    QString m_text; // the reply body, or the failure's own message
};

} // namespace pelicarte
