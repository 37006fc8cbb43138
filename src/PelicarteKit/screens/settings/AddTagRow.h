#pragma once

#include "PelicarteCore/model/TagColor.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace pelicarte {

class CurationAsking;
class TagColorPicker;

// The line that creates a tag: a name, a colour and "Add". A refused name keeps the draft.
class AddTagRow : public QWidget {
    Q_OBJECT

public:
    explicit AddTagRow(CurationAsking& curation, QWidget* parent = nullptr);

    void commit();

private:
    void showEnablement();

    CurationAsking& m_curation;
    QLineEdit* m_name;
    TagColorPicker* m_color;
    QPushButton* m_add;
};

} // namespace pelicarte
