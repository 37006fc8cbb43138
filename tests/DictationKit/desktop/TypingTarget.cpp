// A window with one text field in a process of its own: what the desktop tests type into, activate
// and read over AT-SPI. Arguments: the window title, then "--password" for a password field
// instead of a multi-line text field. Prints "ready <window id>" once shown, then "text <percent-
// encoded text>" whenever the text changes and "key <key sequence>" for every key press. Reads
// commands on its standard input, one a line: "set <percent-encoded text>" (caret at the end) and
// "caret <position>".

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextCursor>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace {

void report(const char* what, const QByteArray& value) {
    std::printf("%s %s\n", what, value.constData());
    std::fflush(stdout);
}

void reportText(const QString& text) {
    report("text", QUrl::toPercentEncoding(text));
}

// The two kinds of field behind one small surface.
struct Field {
    QPlainTextEdit* plain = nullptr;
    QLineEdit* password = nullptr;

    QWidget* widget() const { return plain ? static_cast<QWidget*>(plain) : password; }
    void setText(const QString& text) const {
        if (plain) {
            plain->setPlainText(text);
            plain->moveCursor(QTextCursor::End);
        } else {
            password->setText(text);
        }
    }
    void setCaret(int position) const {
        if (plain) {
            QTextCursor cursor = plain->textCursor();
            cursor.setPosition(position);
            plain->setTextCursor(cursor);
        } else {
            password->setCursorPosition(position);
        }
    }
};

// Reports the key presses that reach the field, with their modifiers.
class KeyReporter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            report("key", QKeySequence(key->keyCombination()).toString().toUtf8());
        }
        return QObject::eventFilter(watched, event);
    }
};

void runCommand(const Field& field, const QByteArray& line) {
    const QString command = QString::fromUtf8(line);
    const QString argument = command.section(u' ', 1);
    if (command.startsWith(u"set "))
        field.setText(QUrl::fromPercentEncoding(argument.toUtf8()));
    else if (command.startsWith(u"caret "))
        field.setCaret(argument.toInt());
    report("done", command.section(u' ', 0, 0).toUtf8());
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    Field field;
    if (arguments.contains(QStringLiteral("--password"))) {
        field.password = new QLineEdit;
        field.password->setEchoMode(QLineEdit::Password);
        QObject::connect(field.password, &QLineEdit::textChanged, reportText);
    } else {
        field.plain = new QPlainTextEdit;
        QObject::connect(field.plain, &QPlainTextEdit::textChanged,
                         [&field] { reportText(field.plain->toPlainText()); });
    }
    QWidget* window = field.widget();
    KeyReporter keys;
    window->installEventFilter(&keys);
    window->setWindowTitle(arguments.value(1, QStringLiteral("Typing Target")));
    window->setAccessibleName(QStringLiteral("Typing field"));
    window->resize(480, 200);
    window->show();
    report("ready", QByteArray::number(window->winId()));

    // Read unbuffered: lines that arrive together must not wait in a stream's buffer.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&field, &input, &pending] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            QApplication::quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            runCommand(field, pending.first(end));
            pending.remove(0, end + 1);
        }
    });
    const int status = app.exec();
    delete window;
    return status;
}
