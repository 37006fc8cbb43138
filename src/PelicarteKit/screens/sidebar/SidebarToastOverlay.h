#pragma once

#include "PelicarteKit/screens/sidebar/QuickRecoverToast.h"

#include <QFrame>

#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

class QGraphicsEffect;
class QGraphicsOpacityEffect;
class QLabel;
class QProgressBar;
class QToolButton;
class QVariantAnimation;

namespace pelicarte {

class SidebarView;
class SessionCreationReading;

// The foot of the sidebar list: the result toast of the last recovery, and the status pill of
// a running duplication. It lies over the bottom of the widget it is given and follows its size.
// Each of the two slides in from the bottom edge and fades in, and leaves the same way.
class SidebarToastOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultTransition{200};

    // A transition of zero shows and hides at once.
    SidebarToastOverlay(SidebarView& sidebar, const SessionCreationReading& creation, QWidget* over,
                        std::chrono::milliseconds transition);

    // For the sidebar's tests.
    QFrame* toast() const { return m_toast; }
    QLabel* toastIcon() const { return m_toastIcon; }
    QLabel* toastMessage() const { return m_toastMessage; }
    QToolButton* dismissButton() const { return m_dismiss; }
    QFrame* pill() const { return m_pill; }
    QProgressBar* pillProgress() const { return m_pillProgress; }
    QLabel* pillImage() const { return m_pillImage; }
    QLabel* pillMessage() const { return m_pillMessage; }
    static QString symbolFor(QuickRecoverToast::Kind kind);
    static QColor tintFor(QuickRecoverToast::Kind kind, const QPalette& palette);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One of the two, in a holder that it slides in. While it moves its fade takes the place of
    // its resting effect (the pill's shadow): one widget draws one effect.
    struct Slot {
        QWidget* holder = nullptr;
        QWidget* content = nullptr;
        std::function<QGraphicsEffect*(QWidget*)> restingEffect;
        QPointer<QGraphicsOpacityEffect> fade;
        QVariantAnimation* motion = nullptr;
        bool showing = false;
    };
    void makeSlot(Slot& slot, QWidget* content,
                  std::function<QGraphicsEffect*(QWidget*)> restingEffect);
    static void rest(Slot& slot);
    void transition(Slot& slot, bool show);
    void buildToast();
    void buildPill();
    void showToast(const std::optional<QuickRecoverToast>& shown);
    void showPill(const std::optional<QString>& message, bool inFlight);
    void place();

    SidebarView& m_sidebar;
    const SessionCreationReading& m_creation;
    QWidget* m_over;
    const std::chrono::milliseconds m_transition;
    Slot m_toastSlot;
    Slot m_pillSlot;
    QFrame* m_toast;
    QLabel* m_toastIcon;
    QLabel* m_toastMessage;
    QToolButton* m_dismiss;
    QFrame* m_pill;
    QProgressBar* m_pillProgress;
    QLabel* m_pillImage;
    QLabel* m_pillMessage;
};

} // namespace pelicarte
