#pragma once

#include "PelicarteKit/dictation/DictationSessionModel.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace pelicarte {

class DoSomethingForMe;
class PreferencesReading;

// The quick-capture sheet: one request, typed or dictated, handed to the hidden helper session
// with Send; the sheet closes at once and a failed hand-off opens it again with the request and
// why. Return in the editor starts a new line and Ctrl+Return sends; Send is the default button
// only while the keyboard is outside the editor. Closing cancels the dictation.
class DoSomethingForMeSheet : public QDialog {
    Q_OBJECT

public:
    // The cloud source, asked at each dictation for the session to stream to, outlives the sheet.
    DoSomethingForMeSheet(DoSomethingForMe& assistant, const PreferencesReading& preferences,
                          const CloudDictationSource& cloud,
                          DictationSessionModel::Environment dictation = {},
                          QWidget* parent = nullptr);
    ~DoSomethingForMeSheet() override;

    static constexpr int sheetWidth = 480;
    static constexpr int statusLineHeight = 36;

    // The draft after a dictated piece: the trimmed draft, a space and the piece, or the piece
    // alone when the draft is blank.
    static QString joinedDraft(const QString& draft, const QString& piece);

    void send();
    void toggleDictation();

    QString draft() const;
    const std::optional<QString>& lastError() const { return m_lastError; }
    DictationSessionModel& dictation() const { return *m_dictation; }
    QPlainTextEdit& editor() const { return *m_editor; }
    QPushButton& micButton() const { return *m_mic; }
    QPushButton& sendButton() const { return *m_send; }
    QPushButton& cancelButton() const { return *m_cancel; }
    QWidget& statusLine() const { return *m_status; }
    QLabel& errorText() const { return *m_errorText; }
    QWidget& dictationLine() const { return *m_dictationLine; }
    QLabel& dictationText() const { return *m_dictationText; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildEditor();
    QWidget* buildDictationLine();
    QWidget* buildStatusLine();
    QWidget* buildFooter();
    void followDictation();
    void renderMic(bool recording);
    void renderDictationLine();
    void takeStoredFailure();

    DoSomethingForMe& m_assistant;
    const PreferencesReading& m_preferences;
    DictationSessionModel* m_dictation;
    std::optional<QString> m_lastError;
    bool m_shownOnce = false;

    QPlainTextEdit* m_editor = nullptr;
    QPushButton* m_mic = nullptr;
    QWidget* m_dictationLine = nullptr;
    QLabel* m_dictationIcon = nullptr;
    QLabel* m_dictationText = nullptr;
    QWidget* m_status = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_send = nullptr;
    // Application-wide: cut in the destructor, before the child widgets go.
    QMetaObject::Connection m_focusFollow;
};

} // namespace pelicarte
