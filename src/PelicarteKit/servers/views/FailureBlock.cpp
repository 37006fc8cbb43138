/*
 * Shows a failure's headline above a toggle that opens its technical text. The button's checked
 * state alone says whether the text is open, and the arrow and the detail label follow it.
 * showFailure fills the widgets and the accessors read back from them, so the class keeps no
 * second copy of the texts.
 */
#include "PelicarteKit/servers/views/FailureBlock.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

FailureBlock::FailureBlock(const QString& objectName, QWidget* parent)
    : QWidget(parent), m_headline(new QLabel(this)), m_disclosure(new QToolButton(this)),
      m_detail(new QLabel(this)) {
    setObjectName(objectName);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_headline->setObjectName(objectName + QStringLiteral("Headline"));
    m_headline->setWordWrap(true);
    m_headline->setStyleSheet(QStringLiteral("color: #d70015;"));
    m_disclosure->setText(tr("Technical details"));
    m_disclosure->setAccessibleName(tr("Technical details"));
    m_disclosure->setCheckable(true);
    m_disclosure->setArrowType(Qt::RightArrow);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setAutoRaise(true);
    m_detail->setObjectName(objectName + QStringLiteral("Detail"));
    m_detail->setWordWrap(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_detail->setForegroundRole(QPalette::PlaceholderText);
    m_detail->hide();
    // toggled also fires when showFailure unchecks the button, so a collapse from code takes the
    // same path as a click.
    connect(m_disclosure, &QToolButton::toggled, this, [this](bool open) {
        m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_detail->setVisible(open);
    });
    layout->addWidget(m_headline);
    layout->addWidget(m_disclosure);
    layout->addWidget(m_detail);
}

void FailureBlock::showFailure(const QString& headline, const QString& detail) {
    // Compared before the labels are overwritten: repeating the same failure leaves opened details
    // open, while a different one starts collapsed.
    const bool changed = m_headline->text() != headline || m_detail->text() != detail;
    m_headline->setText(headline);
    m_detail->setText(detail);
    m_disclosure->setVisible(!detail.isEmpty());
    if (changed)
        m_disclosure->setChecked(false);
    setVisible(true);
}

QString FailureBlock::headline() const {
    return m_headline->text();
}

QString FailureBlock::detail() const {
    return m_detail->text();
}

bool FailureBlock::hasDetails() const {
    // isHidden reads the button's own flag, so the answer holds even while the block or its window
    // is off screen.
    return !m_disclosure->isHidden();
}

} // namespace pelicarte
