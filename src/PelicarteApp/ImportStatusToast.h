#pragma once

#include <QLabel>

namespace pelicarte {

class WorkspaceTransfer;

// The export and import status over the top of a main window's content: shown while the
// transfer holds a sentence, 12 px below the top edge, centred. It has no controls.
class ImportStatusToast : public QLabel {
    Q_OBJECT

public:
    ImportStatusToast(WorkspaceTransfer& transfer, QWidget& host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};

} // namespace pelicarte
