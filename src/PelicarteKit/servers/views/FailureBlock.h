#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace pelicarte {

// A failure's red headline with its technical text behind a collapsed "Technical details".
class FailureBlock : public QWidget {
    Q_OBJECT

public:
    explicit FailureBlock(const QString& objectName, QWidget* parent);

    void showFailure(const QString& headline, const QString& detail);
    QString headline() const;
    QString detail() const;
    bool hasDetails() const;

private:
    QLabel* m_headline;
    QToolButton* m_disclosure;
    QLabel* m_detail;
};

} // namespace pelicarte
