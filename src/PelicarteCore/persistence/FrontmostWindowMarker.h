#pragma once

#include <QJsonObject>
#include <QString>

namespace pelicarte {

// Which window was last in front: a session window, by its identity text, or the main window.
// JSON: {"session": {"_0": identity}} or {"main": {}}.
class FrontmostWindowMarker {
public:
    enum class Kind { session, main };

    static FrontmostWindowMarker session(QString identity);
    static FrontmostWindowMarker main();

    Kind kind() const { return m_kind; }
    // The session window's identity; empty for the main window.
    const QString& identity() const { return m_identity; }

    bool operator==(const FrontmostWindowMarker&) const = default;
    QJsonObject toJson() const;
    // An object without exactly one known key fails with "Invalid number of keys found,
    // expected one."
    static FrontmostWindowMarker fromJson(const QJsonObject& object);

private:
    FrontmostWindowMarker(Kind kind, QString identity);

    Kind m_kind;
    QString m_identity;
};

} // namespace pelicarte
