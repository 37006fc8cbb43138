#pragma once

#include <QFrame>

namespace pelicarte {

// Stands where a view of a later version will go: its title and one line saying what it will show.
// Takes keyboard focus, so Tab reaches the column it fills.
class PlaceholderView : public QFrame {
    Q_OBJECT

public:
    PlaceholderView(const QString& title, const QString& detail, QWidget* parent = nullptr);
};

} // namespace pelicarte
