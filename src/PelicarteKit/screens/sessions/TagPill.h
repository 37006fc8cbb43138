#pragma once

#include "PelicarteCore/model/Tag.h"

#include <QColor>
#include <QWidget>

namespace pelicarte {

// One tag: a small rounded square of its colour (compact), or a tinted capsule with a dot and
// the tag's name (labelled).
class TagPill : public QWidget {
    Q_OBJECT

public:
    enum class Style { compact, labelled };

    TagPill(const Tag& tag, Style style, QWidget* parent = nullptr);

    const Tag& tag() const { return m_tag; }
    Style style() const { return m_style; }

    // The on-screen colour of a tag colour; every view that draws one uses this.
    static QColor displayColor(TagColor color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tag m_tag;
    Style m_style;
};

} // namespace pelicarte
