#pragma once

#include "PelicarteKit/dictation/CloudDictation.h"
#include "PelicarteKit/discovery/SessionRef.h"

#include <QFrame>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace pelicarte {

class DictationControlling;
class GatewaySessionReading;
class PreferencesReading;
class SteeringAsking;
class SteeringReading;
class StorageNoticesReading;

// A session's context note: background on what the session is for that the waiting summaries
// take along, typed or dictated and saved only on request. The note lives in the session's
// steering record; each editor keeps its own text.
class SessionContextEditor : public QFrame {
    Q_OBJECT

public:
    struct Services {
        const SteeringReading& steering;
        SteeringAsking& steeringAsking;
        const StorageNoticesReading& storageNotices;
        // The cloud stream's credentials, for a dictation controller of its own.
        const PreferencesReading& preferences;
        std::shared_ptr<const GatewaySessionReading> gatewaySession;
    };

    // A dictation controller of its own unless the embedder passes one.
    SessionContextEditor(Services services, SessionRef ref,
                         std::unique_ptr<DictationControlling> dictation = nullptr,
                         QWidget* parent = nullptr);
    ~SessionContextEditor() override;

    QString text() const;
    void setText(const QString& text);
    void save();
    // Appends a dictated phrase: trimmed, after one space unless the text ends in a space or a
    // line feed; nothing for a blank phrase.
    static QString appendingDictation(const QString& text, const QString& phrase);

    QPlainTextEdit& field() const { return *m_field; }
    QPushButton& saveButton() const { return *m_saveButton; }
    QToolButton& micButton() const { return *m_micButton; }
    QLabel& confirmation() const { return *m_confirmation; }
    QLabel& liveLine() const { return *m_liveLine; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString storedNote() const;
    void render();
    void toggleDictation();

    const Services m_services;
    SessionRef m_ref;
    // Where the editor's own dictation gets its cloud stream.
    const CloudDictation m_cloudDictation;
    std::unique_ptr<DictationControlling> m_dictation;
    QPlainTextEdit* m_field = nullptr;
    QToolButton* m_micButton = nullptr;
    QLabel* m_liveLine = nullptr;
    QPushButton* m_saveButton = nullptr;
    QLabel* m_confirmation = nullptr;
    bool m_loaded = false;
    bool m_justSaved = false;
    // The storage's message when the last save of this editor failed to reach the disk.
    std::optional<QString> m_saveError;
};

} // namespace pelicarte
