#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace pelicarte {

// The frame of every settings tab: a vertical scroll area with its bars shown, holding a column
// spaced 16 and inset 20. The hero and cards scroll together; nothing is pinned.
class SettingsPage : public QScrollArea {
    Q_OBJECT

public:
    explicit SettingsPage(QWidget* parent = nullptr);

    QVBoxLayout& column() const { return *m_column; }
    // Adds a block at the column's end, above the closing stretch.
    void add(QWidget* block);

private:
    QVBoxLayout* m_column;
};

} // namespace pelicarte
