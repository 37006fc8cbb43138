#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;

namespace pelicarte {

class ToolReadingOverlay;

// The reply box under the readable conversation: the error and attachment lines, the field
// bound to the pane's draft and the send button. It holds no state: it shows the overlay's
// fields and sends through the overlay.
class ReadingComposer : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumLines = 8;

    explicit ReadingComposer(ToolReadingOverlay& overlay, QWidget* parent = nullptr);
    ~ReadingComposer() override;

    // Shows the overlay's fields as they are now.
    void render();
    QPlainTextEdit* field() const { return m_field; }
    QToolButton* sendButton() const { return m_send; }
    QLabel* errorText() const { return m_errorText; }
    QLabel* attachmentText() const { return m_attachmentText; }
    // How many times the field changed its height: growing lays out only the composer.
    int heightChanges() const { return m_heightChanges; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeLine(const QString& symbolName, const QColor& colour, QLabel*& text);
    QWidget* makeInputRow();
    void applyFieldLook();
    void takeDraft(const QString& draft);
    void fitFieldHeight();

    ToolReadingOverlay& m_overlay;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_attachmentRow = nullptr;
    QLabel* m_attachmentText = nullptr;
    QPlainTextEdit* m_field = nullptr;
    QToolButton* m_send = nullptr;
    QProgressBar* m_spinner = nullptr;
    bool m_writingDraft = false;
    int m_heightChanges = 0;
};

} // namespace pelicarte
