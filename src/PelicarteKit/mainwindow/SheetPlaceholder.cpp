/*
 * Wraps a PlaceholderView in a dialog that blocks only its parent's window and frees itself when
 * closed.
 */
#include "PelicarteKit/mainwindow/SheetPlaceholder.h"

#include "PelicarteKit/mainwindow/PlaceholderView.h"

#include <QVBoxLayout>

namespace pelicarte {

SheetPlaceholder::SheetPlaceholder(const QString& objectName, const QString& title,
                                   const QString& detail, QWidget* parent)
    : QDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(title);
    setAccessibleName(title);
    setWindowModality(Qt::WindowModal);
    // Closing destroys the dialog, so a caller that keeps it needs a pointer that notices, such as
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* const layout = new QVBoxLayout(this);
    layout->addWidget(new PlaceholderView(title, detail, this));
    // Only a starting size; the user can still resize the sheet.
    resize(480, 320);
}

} // namespace pelicarte
