#pragma once

#include "PelicarteKit/ui/DelayedActionScheduling.h"

#include <QDialog>

#include <chrono>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pelicarte {

class PreferencesAsking;
class WelcomeTourIllustrationView;

// The welcome tour: a 720 × 480 sheet of twelve steps, each a picture beside a title and a
// paragraph, moving on by itself every 8 seconds until the user steps back or turns that off.
// Skip (Escape) and Done record that the tour was seen; closing it any other way records
// nothing. Keys: Left steps back, Return steps forward or finishes.
class WelcomeTourView : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize sheetSize{720, 480};
    static constexpr std::chrono::milliseconds autoplayInterval{8000};
    // A new step fades in, eased in and out; with reduce motion on it shows at once.
    static constexpr std::chrono::milliseconds stepTransition{180};

    WelcomeTourView(PreferencesAsking& preferences, QWidget* parent,
                    DelayedActionScheduling& scheduling = DelayedActionScheduling::timers(),
                    std::chrono::milliseconds transition = stepTransition);
    ~WelcomeTourView() override;

    int index() const { return m_index; }
    bool autoplay() const;
    QString counterText() const;
    QString titleText() const;
    QCheckBox* autoplayToggle() const { return m_autoplay; }
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* previousButton() const { return m_previous; }
    // "Next", or "Done" on the last step.
    QPushButton* primaryButton() const { return m_primary; }
    WelcomeTourIllustrationView* illustration() const { return m_illustration; }

    // One step on; finishes on the last step.
    void advance();
    // One step back, turning auto-advance off; nothing on the first step.
    void back();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeContent();
    QWidget* makeFooter();
    void finish();
    void setIndex(int index);
    void showStep();
    void startAutoAdvance();
    void fadeInStep();

    PreferencesAsking& m_preferences;
    DelayedActionScheduling& m_scheduling;
    const std::chrono::milliseconds m_transition;
    std::shared_ptr<DelayedAction> m_autoAdvance;
    int m_index = 0;
    bool m_started = false;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_illustrationSlot = nullptr;
    WelcomeTourIllustrationView* m_illustration = nullptr;
    QLabel* m_counter = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_body = nullptr;
    QWidget* m_dots = nullptr;
    QCheckBox* m_autoplay = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_primary = nullptr;
};

} // namespace pelicarte
