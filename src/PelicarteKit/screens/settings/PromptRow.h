#pragma once

#include "PelicarteCore/model/CannedPrompt.h"

#include <QWidget>

class QLabel;

namespace pelicarte {

// One saved prompt: its label and body on a line each, cut at the end, with edit and delete.
class PromptRow : public QWidget {
    Q_OBJECT

public:
    explicit PromptRow(const CannedPrompt& prompt, QWidget* parent = nullptr);

    const CannedPrompt& prompt() const { return m_prompt; }
    // Shows the prompt's current texts in this row.
    void present(const CannedPrompt& prompt);
    QString shownLabel() const;
    QString shownBody() const;

Q_SIGNALS:
    void editRequested();
    void deleteRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    CannedPrompt m_prompt;
    QLabel* m_label;
    QLabel* m_body;
};

} // namespace pelicarte
