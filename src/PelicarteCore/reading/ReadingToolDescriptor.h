#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// One tool call shown under a message. The detail (a path, a command, a pattern) and the output
// are masked on the way in, so a descriptor never holds a secret in the clear.
class ReadingToolDescriptor {
public:
    // An output as a call shows it, masked and cut: made apart from its call, so that a parse can
    // make it on another thread.
    class ShownOutput {
    public:
        explicit ShownOutput(const QString& output);

    private:
        friend class ReadingToolDescriptor;
        std::optional<QString> m_text;
    };

    ReadingToolDescriptor(QString name, const std::optional<QString>& detail);

    const QString& name() const { return m_name; }
    const std::optional<QString>& detail() const { return m_detail; }
    // What the call shows of its output; nothing while it runs or when it printed nothing.
    const std::optional<QString>& output() const { return m_output; }
    void setOutput(const QString& output);
    void setOutput(ShownOutput output);

    bool operator==(const ReadingToolDescriptor&) const = default;

private:
    QString m_name;
    std::optional<QString> m_detail;
    std::optional<QString> m_output;
};

} // namespace pelicarte
