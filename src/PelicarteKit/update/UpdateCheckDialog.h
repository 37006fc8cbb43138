#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pelicarte {

struct UpdateCheckOutcome;

// The small window of a check the user asked for: a busy bar while the manifest is fetched, then
// the result in a sentence. It decides nothing, so it never holds back a relaunch.
class UpdateCheckDialog : public QDialog {
    Q_OBJECT

public:
    explicit UpdateCheckDialog(QWidget* parent = nullptr);

    static QString checkingText();
    static QString resultText(const UpdateCheckOutcome& outcome);

    void showOutcome(const UpdateCheckOutcome& outcome);
    QString text() const;
    bool isChecking() const;

private:
    QLabel* m_text;
    QProgressBar* m_progress;
    QPushButton* m_close;
};

} // namespace pelicarte
