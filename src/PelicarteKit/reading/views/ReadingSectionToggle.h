#pragma once

#include <QAbstractButton>

namespace pelicarte {

// The flat toggle line of a message's reasoning or tool activity: chevron, badge, summary and
// "view" or "hide", on a faint rounded fill while the section is open.
class ReadingSectionToggle : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind { reasoning, toolActivity };

    ReadingSectionToggle(Kind kind, const QString& summary, bool expanded, bool isLight,
                         QWidget* parent = nullptr);

    QSize sizeHint() const override;
    static int heightFor(Kind kind);
    QString actionWord() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static QFont summaryFont(Kind kind);
    QFont wordFont() const;

    Kind m_kind;
    QString m_summary;
    bool m_expanded;
    bool m_isLight;
};

} // namespace pelicarte
