/*
 * Lays out a Markdown table as a grid of text blocks and paints a framed grey behind them. The
 * caller's factory makes the cells, so this class decides only their place. The fill painted here
 * and the backdrop the cells are given come from the same tableFill, which keeps the text contrast
 * matched to what is shown.
 */
#include "PelicarteKit/reading/views/MarkdownTableView.h"

#include "PelicarteKit/reading/views/ReadingColors.h"
#include "PelicarteKit/reading/views/ReadingFramedBlock.h"

#include "Kestrix/view/ColorConversions.h"

#include <QGridLayout>
#include <QPainter>

namespace pelicarte {

MarkdownTableView::MarkdownTableView(const QStringList& headers, const QList<QStringList>& rows,
                                     bool isLight, const CellFactory& makeCell, QWidget* parent)
    : QWidget(parent), m_isLight(isLight) {
    setObjectName(QStringLiteral("markdownTable"));
    auto* const grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(6);
    // A table without headers still gets one column, as the divider must span at least one.
    const int columns = std::max<int>(1, int(headers.size()));
    for (int column = 0; column < columns; ++column)
        grid->setColumnStretch(column, 1);
    for (int column = 0; column < headers.size(); ++column)
        grid->addWidget(makeCell(headers[column], true, this), 0, column, Qt::AlignTop);
    auto* const divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("tableDivider"));
    divider->setFixedHeight(1);
    // A plain child widget paints its Window colour only with this on; otherwise the divider would
    // be invisible.
    divider->setAutoFillBackground(true);
    QPalette colours = divider->palette();
    colours.setColor(QPalette::Window, ReadingColors::secondaryFill(isLight, 0.3, 0.4));
    divider->setPalette(colours);
    grid->addWidget(divider, 1, 0, 1, columns);
    // Body rows start at grid row 2, after the header and the divider. The header sets the column
    // count: with three headers, a row of five cells loses the last two, and a row of two leaves
    // the third place empty.
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < rows[row].size() && column < columns; ++column)
            grid->addWidget(makeCell(rows[row][column], false, this), row + 2, column,
                            Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

namespace {

QColor tableFill(bool isLight) {
    return ReadingFramedBlock::codeFill(isLight, 0.6);
}

} // namespace

QColor MarkdownTableView::backdrop(bool isLight) {
    // Blends the fill over the page into the colour actually seen, since contrast cannot be judged
    // against the fill alone.
    return kestrix::ColorConversions::over(tableFill(isLight), ReadingColors::background(isLight));
}

void MarkdownTableView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ReadingFramedBlock::paint(painter, rect(), tableFill(m_isLight),
                              ReadingFramedBlock::blockBorder(m_isLight));
}

} // namespace pelicarte
