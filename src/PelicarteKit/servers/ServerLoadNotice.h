#pragma once

#include <QString>

namespace pelicarte {

// What went wrong when the saved server list was loaded, with the sentence the user reads.
class ServerLoadNotice {
public:
    enum class Kind { discardedCorruptServerEntries, restoredFromBackup, couldNotRead };

    static ServerLoadNotice discardedCorruptServerEntries(int count);
    static ServerLoadNotice restoredFromBackup();
    static ServerLoadNotice couldNotRead();

    Kind kind() const { return m_kind; }
    // Entries dropped; 0 for the other kinds.
    int count() const { return m_count; }
    QString message() const;
    bool isProblem() const { return m_kind == Kind::couldNotRead; }

    bool operator==(const ServerLoadNotice&) const = default;

private:
    ServerLoadNotice(Kind kind, int count) : m_kind(kind), m_count(count) {}

    Kind m_kind;
    int m_count;
};

} // namespace pelicarte
