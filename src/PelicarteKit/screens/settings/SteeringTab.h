#pragma once

#include "PelicarteKit/account/AccountDisplayState.h"
#include "PelicarteKit/screens/settings/SettingsPage.h"

class QCheckBox;
class QLabel;

namespace pelicarte {

class GatewaySession;
class SteeringAsking;
class SteeringReading;

// The third settings tab: how to reach steering, whether the account it needs is usable, and the
// switch that lets hard calls run once more on a stronger model.
class SteeringTab : public SettingsPage {
    Q_OBJECT

public:
    SteeringTab(const SteeringReading& steering, SteeringAsking& asking, GatewaySession& session,
                QWidget* parent = nullptr);

    QCheckBox& escalationSwitch() const { return *m_escalation; }

private:
    QWidget* makeHowToCard();
    QWidget* makeAccountCard();
    QWidget* makeEscalationCard(const SteeringReading& steering, SteeringAsking& asking);
    void showAccountState(AccountDisplayState state);

    QLabel* m_accountSymbol = nullptr;
    QLabel* m_accountTitle = nullptr;
    QLabel* m_accountDetail = nullptr;
    QCheckBox* m_escalation = nullptr;
};

} // namespace pelicarte
