#pragma once

#include <QPlainTextEdit>

namespace pelicarte {

// A code block shown verbatim in 12.5-point monospace: lines never wrap and scroll sideways
// inside the block, which is exactly as tall as its lines. Selectable; nothing in it is a link.
class CodeBlockView : public QPlainTextEdit {
    Q_OBJECT

public:
    CodeBlockView(const QString& code, bool isLight, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Its height, the same at every width: the lines, the padding and the sideways bar.
    static int heightFor(const QString& code);
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static QFont codeFont();
    static int heightForLines(int lines);

    bool m_isLight;
    int m_lines;
};

} // namespace pelicarte
