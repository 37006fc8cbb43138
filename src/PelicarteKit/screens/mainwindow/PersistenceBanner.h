#pragma once

#include <QWidget>

class QLabel;

namespace pelicarte {

class AppModel;

// Above the split view: red for the whole run when the stores could not be opened and nothing is
// saved; otherwise orange with the model's message while the last save of a store failed; else
// nothing, taking no space. Neither has a button.
class PersistenceBanner : public QWidget {
    Q_OBJECT

public:
    enum class Shown { none, ephemeral, saveError };

    explicit PersistenceBanner(AppModel& model, QWidget* parent = nullptr);

    Shown shown() const { return m_shown; }

private:
    void scheduleRefresh();
    void refresh();

    AppModel& m_model;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_message;
    Shown m_shown = Shown::none;
    bool m_refreshPending = false;
};

} // namespace pelicarte
