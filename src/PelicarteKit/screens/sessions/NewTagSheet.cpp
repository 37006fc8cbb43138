#include "PelicarteKit/screens/sessions/NewTagSheet.h"

#include "PelicarteKit/screens/sessions/TagColorPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

NewTagSheet::NewTagSheet(OnCreate onCreate, QWidget* parent)
    : QDialog(parent), m_onCreate(std::move(onCreate)), m_name(new QLineEdit(this)),
      m_picker(new TagColorPicker(TagColor::blue, this)),
      m_create(new QPushButton(tr("Create"), this)), m_cancel(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("newTagSheet"));
    setWindowTitle(tr("New tag"));
    setFixedWidth(360);

    auto* const title = new QLabel(tr("New tag"), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    m_name->setObjectName(QStringLiteral("newTagName"));
    m_name->setPlaceholderText(tr("Tag name"));
    m_name->setAccessibleName(tr("Tag name"));
    auto* const colorCaption = new QLabel(tr("Color"), this);
    QFont caption = colorCaption->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    colorCaption->setFont(caption);
    colorCaption->setForegroundRole(QPalette::PlaceholderText);
    m_picker->setAccessibleName(tr("Color"));

    m_create->setObjectName(QStringLiteral("newTagCreate"));
    m_create->setDefault(true);
    m_create->setEnabled(false);
    m_cancel->setObjectName(QStringLiteral("newTagCancel"));
    m_cancel->setAutoDefault(false);

    auto* const colorBlock = new QVBoxLayout;
    colorBlock->setSpacing(6);
    colorBlock->addWidget(colorCaption);
    colorBlock->addWidget(m_picker);
    auto* const buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(m_name);
    layout->addLayout(colorBlock);
    layout->addLayout(buttons);

    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_create->setEnabled(!text.trimmed().isEmpty()); });
    // Return in the field reaches the default button, which is disabled while the name is blank.
    connect(m_create, &QPushButton::clicked, this, &NewTagSheet::commit);
    // Escape rejects the dialog as Cancel does.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void NewTagSheet::commit() {
    const QString trimmed = m_name->text().trimmed();
    if (trimmed.isEmpty())
        return;
    if (m_onCreate)
        m_onCreate(trimmed, m_picker->selected());
    accept();
}

} // namespace pelicarte
