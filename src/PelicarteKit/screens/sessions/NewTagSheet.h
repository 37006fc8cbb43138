#pragma once

#include "PelicarteCore/model/TagColor.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace pelicarte {

class TagColorPicker;

// Asks for a tag's name and colour (blue to start) and hands them on; creates nothing itself.
class NewTagSheet : public QDialog {
    Q_OBJECT

public:
    using OnCreate = std::function<void(const QString& name, TagColor color)>;

    explicit NewTagSheet(OnCreate onCreate, QWidget* parent = nullptr);

    // With a name left after trimming: hands it and the colour on, then closes.
    void commit();

    QLineEdit* nameField() const { return m_name; }
    TagColorPicker* colorPicker() const { return m_picker; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    OnCreate m_onCreate;
    QLineEdit* m_name;
    TagColorPicker* m_picker;
    QPushButton* m_create;
    QPushButton* m_cancel;
};

} // namespace pelicarte
