#pragma once

#include "PelicarteCore/model/TagColor.h"

#include <QList>
#include <QWidget>

class QAbstractButton;

namespace pelicarte {

// Seven colour swatches in the picker's order; the selected one wears a ring. A click reports
// its colour, also when that colour is already selected.
class TagColorPicker : public QWidget {
    Q_OBJECT

public:
    explicit TagColorPicker(TagColor selected, QWidget* parent = nullptr);

    TagColor selected() const { return m_selected; }
    void setSelected(TagColor color);
    QList<QAbstractButton*> swatches() const { return m_swatches; }

Q_SIGNALS:
    void picked(pelicarte::TagColor color);

private:
    TagColor m_selected;
    QList<QAbstractButton*> m_swatches;
};

} // namespace pelicarte
