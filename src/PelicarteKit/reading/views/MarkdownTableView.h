#pragma once

#include "PelicarteKit/reading/views/MarkdownTextBlock.h"

#include <QStringList>
#include <QWidget>

namespace pelicarte {

// A table of selectable cells: the header row in bold, a divider, then the body rows, in equal
// columns 14 points apart, on the code block's grey at 0.6.
class MarkdownTableView : public QWidget {
    Q_OBJECT

public:
    using CellFactory =
        std::function<MarkdownTextBlock*(const QString& cell, bool header, QWidget* parent)>;

    MarkdownTableView(const QStringList& headers, const QList<QStringList>& rows, bool isLight,
                      const CellFactory& makeCell, QWidget* parent = nullptr);

    // The table's grey as it shows on the page, which its cells are kept readable against.
    static QColor backdrop(bool isLight);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isLight;
};

} // namespace pelicarte
