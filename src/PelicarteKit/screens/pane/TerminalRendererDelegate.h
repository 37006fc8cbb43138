#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <optional>
#include <utility>

namespace kestrix {
class TerminalView;
}

namespace pelicarte {

// The on-screen renderer of a pane, held weakly by its session model: it shows host output under
// the attach generation it belongs to and tags what the user types with the current one.
class TerminalRendererDelegate : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void setOutboundGeneration(std::uint64_t generation) = 0;
    virtual void feed(const QByteArray& bytes, std::uint64_t generation) = 0;
    // (columns, rows), or none without a view.
    virtual std::optional<std::pair<int, int>> currentTerminalSize() const = 0;
};

} // namespace pelicarte
