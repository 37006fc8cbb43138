#pragma once

#include "PelicarteCore/model/Tag.h"

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace pelicarte {

class TagColorPicker;

// One tag of the manage-tags sheet. The name is a draft filled once from the tag and renamed only
// by Return; the colour and the trash button act at once.
class ManageTagsRow : public QWidget {
    Q_OBJECT

public:
    explicit ManageTagsRow(const Tag& tag, QWidget* parent = nullptr);

    // The tag as last passed in; the draft is left as typed.
    void setTag(const Tag& tag);
    const Tag& tag() const { return m_tag; }
    // Renames to the trimmed draft unless it is blank or the current name.
    void commitRename();

    QLineEdit* nameField() const { return m_name; }
    TagColorPicker* colorPicker() const { return m_picker; }
    QToolButton* deleteButton() const { return m_delete; }

Q_SIGNALS:
    void renameRequested(const QString& name);
    void recolorRequested(TagColor color);
    void deleteRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tag m_tag;
    QLineEdit* m_name;
    TagColorPicker* m_picker;
    QToolButton* m_delete;
};

} // namespace pelicarte
