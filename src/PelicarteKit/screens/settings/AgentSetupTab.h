#pragma once

#include "PelicarteKit/instructions/AgentInstructionReadinessLoadState.h"
#include "PelicarteKit/screens/settings/SettingsPage.h"

#include <QUuid>

#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace pelicarte {

class AgentInstructionDraftEditorView;
class AgentInstructionFilesAsking;
class AgentInstructionFilesReading;
class SavedServersReading;

// The Agent setup tab: for one saved server at a time, which agents' global instruction files
// exist there (metadata only), a copyable report, and a local Claude Code draft that is saved to
// the server only after a confirmation. Readiness lives in the model; the tab keeps view state.
class AgentSetupTab final : public SettingsPage {
    Q_OBJECT

public:
    AgentSetupTab(const SavedServersReading& savedServers,
                  const AgentInstructionFilesReading& instructionFiles,
                  AgentInstructionFilesAsking& instructionFilesAsking, QWidget* parent = nullptr);

    const std::optional<QUuid>& selectedServerId() const { return m_selectedServerId; }
    const std::optional<QString>& copyNotice() const { return m_copyNotice; }
    bool isClaudeDraftOpen() const { return m_isClaudeDraftOpen; }
    const QString& claudeDraftText() const { return m_claudeDraftText; }
    bool isClaudeDraftSaveInProgress() const { return m_isClaudeDraftSaveInProgress; }
    QComboBox& serverPicker() const { return *m_picker; }
    QPushButton& refreshButton() const { return *m_refresh; }
    AgentInstructionDraftEditorView& editor() const { return *m_editor; }

    void ensureSelection();
    void refreshIfNeeded();
    void refresh();
    void resetClaudeDraft();
    void copyReport(const QList<AgentInstructionReadinessRow>& rows);
    void confirmClaudeDraft();
    void copyClaudeDraft();
    void requestSaveClaudeDraft();
    void requestResetClaudeDraftText();
    void saveClaudeDraft();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AgentInstructionReadinessLoadState selectedState() const;
    QString selectedServerName() const;
    std::optional<AgentInstructionReadinessRow> claudeRow() const;
    // The Claude Code row when the draft may be used; else the guard or validation message is
    // shown and there is none.
    std::optional<AgentInstructionReadinessRow> validDraftRow(const QString& guard);
    void select(std::optional<QUuid> id);
    void setDraftText(const QString& text);
    void setMessages(std::optional<QString> validation, std::optional<QString> notice);
    void showServers();
    void showCard();
    QWidget* readinessCardBody(const AgentInstructionReadinessLoadState& state);
    QWidget* reportBlock(const QList<AgentInstructionReadinessRow>& rows);
    void showEditor();
    void showControls();
    void queue(bool& pending, void (AgentSetupTab::*view)());

    const SavedServersReading& m_savedServers;
    const AgentInstructionFilesReading& m_instructionFiles;
    AgentInstructionFilesAsking& m_instructionFilesAsking;
    std::optional<QUuid> m_selectedServerId;
    std::optional<QString> m_copyNotice;
    bool m_isClaudeDraftOpen = false;
    QString m_claudeDraftText;
    std::optional<QString> m_claudeDraftValidation;
    std::optional<QString> m_claudeDraftReadyNotice;
    bool m_isClaudeDraftSaveInProgress = false;

    QWidget* m_noServers = nullptr;
    QWidget* m_serverBlock = nullptr;
    QWidget* m_card = nullptr;
    QComboBox* m_picker = nullptr;
    QPushButton* m_refresh = nullptr;
    QProgressBar* m_spinner = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_editorDivider = nullptr;
    AgentInstructionDraftEditorView* m_editor = nullptr;
    bool m_serversQueued = false;
    bool m_cardQueued = false;
};

} // namespace pelicarte
