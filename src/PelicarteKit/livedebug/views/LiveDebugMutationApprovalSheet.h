#pragma once

#include "PelicarteKit/livedebug/PendingLiveDebugMutation.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace pelicarte {

class LiveDebugSupportAsking;

// The sheet over a main window that asks the user to approve or decline the change support
// proposed. The user cannot dismiss it: it goes when the model settles the change (dismiss()).
// Everything of the change came from support and is shown as plain, visible text.
class LiveDebugMutationApprovalSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr int maximumWidth = 460;

    LiveDebugMutationApprovalSheet(LiveDebugSupportAsking& support,
                                   PendingLiveDebugMutation pending, QWidget* parent);

    const PendingLiveDebugMutation& pending() const { return m_pending; }
    bool isWorking() const { return m_working; }
    // Closes the sheet once the change is no longer pending.
    void dismiss();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* valueChip(const QString& value, const QString& label, bool highlighted);
    void approve();
    void setWorking(bool working);

    LiveDebugSupportAsking& m_support;
    const PendingLiveDebugMutation m_pending;
    bool m_working = false;
    bool m_dismissing = false;
    QPushButton* m_decline = nullptr;
    QPushButton* m_approve = nullptr;
};

} // namespace pelicarte
