/*
 * Runs a modal Qt dialog for one existing file and gives back its path, with name filters from
 * ProfilePhotoCard.
 */
#include "PelicarteKit/screens/settings/PhotoFileDialog.h"

#include "PelicarteKit/screens/settings/ProfilePhotoCard.h"

#include <QFileDialog>

namespace pelicarte {

std::optional<QString> PhotoFileDialog::pickFile(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(ProfilePhotoCard::imageNameFilters());
    dialog.setLabelText(QFileDialog::Accept, ProfilePhotoCard::tr("Choose"));
    // The second test keeps constFirst below from running on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace pelicarte
