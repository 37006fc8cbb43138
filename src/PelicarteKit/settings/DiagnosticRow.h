#pragma once

#include "PelicarteCore/diagnostics/DiagnosticEntry.h"

#include <QWidget>

namespace pelicarte {

// One entry of the diagnostic log: a dot coloured by level, the message in monospaced type, and
// the time of day with the category beneath it.
class DiagnosticRow final : public QWidget {
    Q_OBJECT

public:
    explicit DiagnosticRow(const DiagnosticEntry& entry, QWidget* parent = nullptr);

    // The dot's colour for a level: secondary for information, orange for warnings, red for
    // errors.
    static QColor levelColour(DiagnosticEntry::Level level, const QPalette& palette);

    const DiagnosticEntry& entry() const { return m_entry; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DiagnosticEntry m_entry;
};

} // namespace pelicarte
