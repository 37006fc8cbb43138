#pragma once

#include <QDialog>

namespace pelicarte {

// A window-modal sheet standing for one of a later version: its title and what it will hold.
// Escape closes it; it has no button of its own.
class SheetPlaceholder : public QDialog {
    Q_OBJECT

public:
    SheetPlaceholder(const QString& objectName, const QString& title, const QString& detail,
                     QWidget* parent);
};

} // namespace pelicarte
