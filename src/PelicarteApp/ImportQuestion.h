#pragma once

#include <QMessageBox>
#include <QPointer>

namespace pelicarte {

class WorkspaceTransfer;

// The merge-or-replace question over one main window, open while the transfer holds a file to
// import; answering it in any window answers it for all.
class ImportQuestion : public QObject {
    Q_OBJECT

public:
    static constexpr const char* title = "Import workspaces and servers?";
    static constexpr const char* message =
        "Choose \"Add to what's here\" to keep your current workspaces and servers and only bring "
        "in what's new. Choose \"Replace everything\" to wipe what's here and use the imported "
        "set.";

    ImportQuestion(WorkspaceTransfer& transfer, QWidget& window);

    // The open question box, if any.
    QMessageBox* box() const { return m_box; }

private:
    void open();
    void close();

    WorkspaceTransfer& m_transfer;
    QWidget& m_window;
    QPointer<QMessageBox> m_box;
};

} // namespace pelicarte
