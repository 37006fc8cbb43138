#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace pelicarte {

// The window-modal sheet that names a new workspace: a field, "Cancel" (Escape) and the default
// button "Create", which stays disabled while the name is blank. Return in the field presses
// "Create" once and only when it is enabled.
class NewWorkspaceSheet : public QDialog {
    Q_OBJECT

public:
    explicit NewWorkspaceSheet(QWidget* parent);

    // Empties the field, as each opening from "New workspace" does.
    void clearDraft();
    QString draft() const;
    QLineEdit& field() const { return *m_field; }
    QPushButton& createButton() const { return *m_create; }
    QPushButton& cancelButton() const { return *m_cancel; }

Q_SIGNALS:
    void createRequested();

private:
    QLineEdit* m_field;
    QPushButton* m_cancel;
    QPushButton* m_create;
};

} // namespace pelicarte
