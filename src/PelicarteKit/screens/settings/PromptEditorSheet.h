#pragma once

#include "PelicarteKit/screens/settings/PromptDraft.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pelicarte {

class CurationAsking;

// The window-modal editor of one prompt, new or saved. Its fields are its own: Cancel leaves
// nothing behind, and "Add" or "Save" hands label and body to the model exactly as typed.
class PromptEditorSheet : public QDialog {
    Q_OBJECT

public:
    PromptEditorSheet(CurationAsking& curation, PromptDraft draft, QWidget* parent = nullptr);

    void commit();

    QLineEdit& labelField() const { return *m_label; }
    QPlainTextEdit& bodyField() const { return *m_body; }
    QPushButton& saveButton() const { return *m_save; }

private:
    void showEnablement();

    CurationAsking& m_curation;
    PromptDraft m_draft;
    QLineEdit* m_label;
    QPlainTextEdit* m_body;
    QPushButton* m_save;
};

} // namespace pelicarte
