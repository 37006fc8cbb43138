#pragma once

#include "PelicarteKit/screens/sessions/AccountMenuRows.h"

#include <QWidget>

class QAction;
class QMenu;

namespace pelicarte {

// One agent account in a menu, drawn as the menu draws its items but with each part of the label
// in its own style: the e-mail as the menu's text, the capacity and pinned user in the secondary
// colour, the status word in the status colour. The menu keeps the pointer and the keys: the
// row only paints what its action's state and the menu's highlight say.
class AccountMenuRow : public QWidget {
    Q_OBJECT

public:
    AccountMenuRow(const TokenAccount& account, QAction& action, QMenu& menu);

    QSize sizeHint() const override;
    // The colour a part is drawn in, with the row highlighted or not.
    QColor partColor(AccountMenuRows::RowPart::Style style, bool highlighted) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int partSpacing = 8;

    bool highlighted() const;
    int iconExtent() const;
    int iconLeft() const;
    // Where the label's first part starts.
    int leftInset() const;

    const QList<AccountMenuRows::RowPart> m_parts;
    const TokenAccount::Status m_status;
    QAction& m_action;
    QMenu& m_menu;
};

} // namespace pelicarte
