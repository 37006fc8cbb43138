#pragma once

#include "PelicarteCore/model/SteeringPrompt.h"

#include <QDialog>
#include <QUuid>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace pelicarte {

class SteeringAsking;
class SteeringReading;

// The library of steering prompts: the list with Add and Delete, and an editor for the selected
// or a new prompt. Edits are committed whenever the user moves elsewhere or closes, through the
// model's draft logic; an edit whose body is blank is never stored, so no prompt drives steering
// without instructions.
class ManageSteeringPromptsSheet : public QDialog {
    Q_OBJECT

public:
    enum class Mode { empty, editing, adding };

    explicit ManageSteeringPromptsSheet(const SteeringReading& steering, SteeringAsking& asking,
                                        QWidget* parent = nullptr);

    void commitDraft();
    void hydrateFromSelection();
    void deleteSelected();
    bool canDeleteSelected() const;
    // The list's selection: a new value commits the draft first.
    void select(const std::optional<QUuid>& id);
    void add();

    Mode mode() const;
    const std::optional<QUuid>& selection() const { return m_selection; }
    bool isAdding() const { return m_isAdding; }

    QListWidget& list() const { return *m_list; }
    QPushButton& addButton() const { return *m_add; }
    QPushButton& deleteButton() const { return *m_delete; }
    QLineEdit& labelField() const { return *m_label; }
    QCheckBox& allowsAutoToggle() const { return *m_allowsAuto; }
    QPlainTextEdit& bodyEditor() const { return *m_body; }
    QPushButton& saveButton() const { return *m_save; }
    QPushButton& doneButton() const { return *m_done; }
    QLabel& placeholder() const { return *m_placeholder; }

    void done(int result) override;
    void reject() override;

private:
    QWidget* buildSidebar();
    QWidget* buildEditor();
    QWidget* buildForm();
    QWidget* makeRow(const SteeringPrompt& prompt);
    void fillList(const QList<SteeringPrompt>& prompts);
    void showDraft();
    void renderControls();
    std::optional<SteeringPrompt> promptWithId(const QUuid& id) const;

    const SteeringReading& m_steering;
    SteeringAsking& m_asking;
    std::optional<QUuid> m_selection;
    QString m_draftLabel;
    QString m_draftBody;
    bool m_draftAllowsAuto = false;
    bool m_isAdding = false;
    // Set while the view is written from the state, so it changes nothing back.
    bool m_syncing = false;

    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QStackedWidget* m_editor = nullptr;
    QLabel* m_placeholder = nullptr;
    QLineEdit* m_label = nullptr;
    QCheckBox* m_allowsAuto = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_done = nullptr;
};

} // namespace pelicarte
