#pragma once

#include <QWidget>

namespace pelicarte {

// The mark over the readable overlay while a file is dragged over it: a dashed accent border
// inset from the edges and a "Drop to attach" capsule at the top. It takes no mouse or drag
// events, so the drop reaches the overlay beneath.
class ReadingDropTargetCue : public QWidget {
    Q_OBJECT

public:
    static constexpr int inset = 6;
    static constexpr qreal cornerRadius = 12;

    ReadingDropTargetCue(bool isLight, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pelicarte
