#pragma once

#include "PelicarteCore/tmux/AgentInstructionDraft.h"

#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace pelicarte {

// The Claude Code draft editor: the text, a preview of what saving would change, the warning
// and notice handed in, and the save, mark-ready, copy and reset buttons. It keeps no state: the
// tab presents everything and hears every edit and press.
class AgentInstructionDraftEditorView : public QWidget {
    Q_OBJECT

public:
    struct Presentation {
        QString draftText;
        std::optional<QString> validationMessage;
        std::optional<QString> readyNotice;
        AgentInstructionDraftPreview preview;
        bool isSaving = false;
    };

    explicit AgentInstructionDraftEditorView(QWidget* parent = nullptr);

    void present(const Presentation& presentation);

    QPlainTextEdit& textArea() const { return *m_text; }
    QPushButton& saveButton() const { return *m_save; }
    QPushButton& confirmButton() const { return *m_confirm; }
    QPushButton& copyButton() const { return *m_copy; }
    QPushButton& resetButton() const { return *m_reset; }
    // Whether the three buttons stand side by side.
    bool buttonsInARow() const;

Q_SIGNALS:
    void draftTextEdited(const QString& text);
    void onConfirm();
    void onCopy();
    void onSave();
    void onReset();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrangeButtons();

    QPlainTextEdit* m_text = nullptr;
    QLabel* m_validation = nullptr;
    QLabel* m_before = nullptr;
    QLabel* m_after = nullptr;
    QLabel* m_warning = nullptr;
    QBoxLayout* m_buttons = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_reset = nullptr;
    QWidget* m_notice = nullptr;
    QLabel* m_noticeText = nullptr;
};

} // namespace pelicarte
