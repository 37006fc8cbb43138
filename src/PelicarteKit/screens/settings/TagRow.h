#pragma once

#include "PelicarteCore/model/Tag.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace pelicarte {

class CurationAsking;
class TagColorPicker;
class TagPill;

// One tag of the Tags tab: its pill (a click renames in place), its colour swatches and delete.
class TagRow : public QWidget {
    Q_OBJECT

public:
    TagRow(CurationAsking& curation, const Tag& tag, QWidget* parent = nullptr);

    const Tag& tag() const { return m_tag; }
    // The list held a new version of this tag.
    void present(const Tag& tag);
    bool isEditingName() const { return m_editingName; }

    void beginRename();
    void commitRename();
    // Asks first; "Delete" removes the tag from the list and from every session.
    void confirmDelete();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CurationAsking& m_curation;
    Tag m_tag;
    bool m_editingName = false;
    QStackedWidget* m_nameSlot;
    QPushButton* m_pillButton;
    TagPill* m_pill = nullptr;
    QLineEdit* m_nameField;
    TagColorPicker* m_color;
};

} // namespace pelicarte
