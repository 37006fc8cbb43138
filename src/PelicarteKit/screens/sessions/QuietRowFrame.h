#pragma once

#include <QFrame>

#include <optional>

namespace pelicarte {

// A row of a long list whose parts are laid out on a body of its own: a change inside that keeps
// the row's height lays out that row alone, and the list's layout hears of the row only when its
// heights move or it no longer fits its width. The row fills the list's width, so a wider or
// narrower hint alone moves nothing there. The body's layout must not trade height for width.
class QuietRowFrame : public QFrame {
    Q_OBJECT

public:
    explicit QuietRowFrame(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Where the row's layout goes.
    QWidget& body() const { return *m_body; }
    // Whether some of the row lies in the visible part of its window; a row not shown counts as
    // in view, as nothing of it would be saved.
    bool inView() const;

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Hints {
        QSize size;
        QSize minimum;
        bool operator==(const Hints&) const = default;
    };
    Hints bodyHints() const;
    const Hints& hints() const;
    bool moves(const Hints& now) const;

    QWidget* m_body;
    // The body's hints as the row last gave them out; renewed only with an updateGeometry, so the
    // list's layout never holds others.
    mutable std::optional<Hints> m_hints;
};

} // namespace pelicarte
