#pragma once

#include "DictationKit/desktop/DesktopWindows.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace dictation::testing {

// The typing target program (TypingTarget.cpp, built next to the test binaries) on the test's X
// server: its window, its process and the text its field holds, as it reports it.
class TypingTargetProcess {
public:
    struct Options {
        QString title = QStringLiteral("Typing Target");
        bool password = false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    };

    explicit TypingTargetProcess(const Options& options) {
        process_.setProcessEnvironment(options.environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_,
                         [this] { readLines(); });
        QStringList arguments{options.title};
        if (options.password)
            arguments.append(QStringLiteral("--password"));
        process_.start(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/pelicarte-typing-target"),
                       arguments);
    }
    TypingTargetProcess() : TypingTargetProcess(Options{}) {}
    ~TypingTargetProcess() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    TypingTargetProcess(const TypingTargetProcess&) = delete;
    TypingTargetProcess& operator=(const TypingTargetProcess&) = delete;

    // Waits until the window is shown, and managed where a window manager runs (it maps the
    // window only once it manages it).
    bool waitUntilReady() {
        return QTest::qWaitFor([this] { return window_ != 0 && isViewable(); }, 15000);
    }
    quint32 window() const { return window_; }
    qint64 pid() const { return process_.processId(); }
    const QString& text() const { return text_; }
    // The key presses that reached the field, as key sequences ("Ctrl+A").
    const QStringList& keys() const { return keys_; }

    bool waitForText(const QString& wanted, int milliseconds = 10000) {
        return QTest::qWaitFor([&] { return text_ == wanted; }, milliseconds);
    }
    // Replaces the text, the caret at its end.
    bool setText(const QString& text) {
        return command("set " + QUrl::toPercentEncoding(text)) && waitForText(text);
    }
    bool setCaret(int position) { return command("caret " + QByteArray::number(position)); }

    // Activates the window the way a user's click would, through the window manager.
    // xdotool waits for the focus; the window manager's record of the active window, which
    // the trackers read, may follow a moment later.
    bool activate() const {
        return QProcess::execute(QStringLiteral("xdotool"),
                                 {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                  QString::number(window_)}) == 0 &&
               DesktopWindows().awaitActive(window_, 5000);
    }
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }

private:
    bool command(const QByteArray& line) {
        const int before = commandsDone_;
        process_.write(line + '\n');
        return QTest::qWaitFor([&] { return commandsDone_ > before; }, 10000);
    }

    bool isViewable() const {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, window_), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        xcb_disconnect(connection);
        return viewable;
    }

    void readLines() {
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().chopped(1);
            const QByteArray value = line.mid(line.indexOf(' ') + 1);
            if (line.startsWith("ready "))
                window_ = value.toUInt();
            else if (line.startsWith("text "))
                text_ = QUrl::fromPercentEncoding(value);
            else if (line.startsWith("key "))
                keys_.append(QString::fromUtf8(value));
            else if (line.startsWith("done "))
                ++commandsDone_;
        }
    }

    QProcess process_;
    quint32 window_ = 0;
    QString text_;
    QStringList keys_;
    int commandsDone_ = 0;
};

} // namespace dictation::testing
