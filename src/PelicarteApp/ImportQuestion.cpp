/*
 * Mirrors the transfer's pending import path as a question box: a path opens it, no path closes
 * it, and a click goes back to the transfer as the answer. m_box tells a user's answer from a
 * close made by code.
 */
#include "PelicarteApp/ImportQuestion.h"

#include "PelicarteApp/WorkspaceTransfer.h"

#include <QMessageBox>
#include <QPushButton>

namespace pelicarte {

ImportQuestion::ImportQuestion(WorkspaceTransfer& transfer, QWidget& window)
    : QObject(&window), m_transfer(transfer), m_window(window) {
    transfer.pendingImportPath.subscribe(this, [this](const std::optional<QString>& path) {
        if (path)
            open();
        else
            close();
    });
}

void ImportQuestion::open() {
    // A new path arriving while the box is open keeps that box.
    if (m_box)
        return;
    auto* const box = new QMessageBox(QMessageBox::Question, tr(title), tr(title),
                                      QMessageBox::NoButton, &m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAccessibleName(tr(title));
    box->setInformativeText(tr(message));
    QPushButton* const merge = box->addButton(tr("Add to what's here"), QMessageBox::AcceptRole);
    QPushButton* const overwrite =
        box->addButton(tr("Replace everything"), QMessageBox::DestructiveRole);
    QPushButton* const cancel = box->addButton(QMessageBox::Cancel);
    for (QPushButton* const button : {merge, overwrite, cancel})
        button->setAccessibleName(button->text());
    // Enter adds and Escape cancels, so replacing everything takes a deliberate choice.
    box->setDefaultButton(merge);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    m_box = box;
    connect(box, &QMessageBox::finished, this, [this, box, merge, overwrite] {
        // Closed because the question was answered elsewhere: nothing more to do.
        if (m_box != box)
            return;
        // Cleared before answering, so if the answer resets the path, close() finds no box.
        m_box = nullptr;
        const QAbstractButton* const clicked = box->clickedButton();
        // Anything but the two import buttons counts as cancel.
        m_transfer.answerImportQuestion(clicked == merge ? WorkspaceTransfer::Answer::merge
                                        : clicked == overwrite
                                            ? WorkspaceTransfer::Answer::overwrite
                                            : WorkspaceTransfer::Answer::cancel);
    });
    // Returns at once; the result arrives through finished.
    box->open();
}

void ImportQuestion::close() {
    // Empties m_box first, so the finished handler sees a mismatch and sends no answer.
    if (QMessageBox* const box = std::exchange(m_box, nullptr))
        box->close();
}

} // namespace pelicarte
