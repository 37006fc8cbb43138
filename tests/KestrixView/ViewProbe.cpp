// Copies its argument to the clipboard through a terminal view's selection and Copy command,
// prints "copied", and keeps owning the clipboard until it is killed: the other side of the
// clipboard tests that go through a real X server.

#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/TerminalView.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kestrix::TerminalView view;
    view.resize(80, 24);
    view.feed(app.arguments().value(1).toStdString());
    view.selection().selectAll();
    view.copy();
    std::printf("copied\n");
    std::fflush(stdout);
    return app.exec();
}
