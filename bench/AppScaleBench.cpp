// The application at a hundred agents beside ssh + tmux in xterm, measured in one run: a private X
// server with openbox, a loopback sshd whose account runs 100 tmux sessions of an agent that
// redraws a line every 2-6 s, the application in this process and xterm as the anchor. Prints
// each figure with the anchor's beside it, the ratio and the goal. Keys are typed at a person's
// pace, 250-400 ms apart, into the stand-in agent of the tests (its captured screen, redrawn
// whole with each key in its input box), and the pixels are read on the input box's row, found
// by a key typed before, so the caret blinking below it stays outside; each key's time is split
// into its way to the agent (the agent notes each read) and from there to the pixels. Both sides
// type fresh and again after the app's rounds below, their windows open together and typed into
// in turns of ten keys, so that both are measured in the same minutes. Opening a session is timed
// from the click on its row, made through XTest, to tmux's status line on the screen, beside
// xterm's start with its default font to the same (--open-only runs turns of both alone, one after
// the other).
// Rounds of a workspace's overview, the dashboard and a pane print the size, the heap in use and
// the threads of the process after each (--rounds-only runs them alone, without the anchor and the
// other figures). The memory check gives a pane's terminal a 20 MB `cat` whole (from a shell on the
// app's connection, since tmux hands its client only the screen) and prints the app's RSS before
// and after and the lines the terminal holds (--cat-only runs it alone).
// The start (--start-only, with --sessions N for other than 100 agents, each then redrawing
// recorded agent screens) is timed from the application's making to every agent's row having its
// state, and followed by the app's and the server's steady CPU; --anchor-only reads xterm's.
// Given PELICARTE_BENCH_LOCK and PELICARTE_BENCH_CPUS, it measures under that lock and on those
// cores once the server's sessions are up.
// Build it in Release; it needs xterm, xdotool and xwininfo (scripts/setup.sh installs them). Run
// it on a quiet machine: the load average is printed with the figures.
#include "PelicarteApp/AppDelegate.h"
#include "PelicarteApp/AppFeatures.h"
#include "PelicarteApp/FixtureAppModels.h"
#include "PelicarteApp/MainWindow.h"
#include "PelicarteApp/PelicarteApplication.h"
#include "PelicarteApp/SessionWindow.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/screens/mainwindow/DetailContainerView.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/screens/sessions/SessionRow.h"
#include "PelicarteKit/screens/sessionwindow/SessionWindowContent.h"
#include "PelicarteKit/screens/waiting/WaitingCard.h"
#include "PelicarteKit/screens/waiting/WorkspaceOverviewView.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/welcome/SplashController.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/persistence/RecentlyUsedStore.h"

#include "Kestrix/view/TerminalView.h"

#include "EveryRowStated.h"
#include "LoopbackBench.h"
#include "MeasuredCores.h"
#include "ProcessFigures.h"
#include "ServerCpu.h"
#include "ShellPane.h"

#include "support/PrivateDisplay.h"
#include "support/RunTask.h"
#include "support/SshServer.h"
#include "support/StandInAgent.h"
#include "support/TerminalText.h"
#include "support/ThreadCensus.h"
#include "support/model/AppModelFixture.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace {

using namespace pelicarte;

using testing::SshServer;
using testing::StandInAgent;

// The sessions of agents on the server: 100 unless --sessions says otherwise.
int agentCount = 100;
constexpr int keystrokes = 80;
// The blocks of ten keys of one run, half of them each side's, taken in turns.
constexpr int typingBlocks = 16;
// The session typed into on each side, and the rows of the agent's screen and tmux's status line.
const QString typingSession = QStringLiteral("typing");
constexpr int agentRows = 41;
// Everything, the rounds of routes alone, the typing before and after them alone, the large
// output alone, the opening of a session alone, the app's start and steady figures alone, or the
// anchor's steady figures alone.
enum class Mode { all, roundsOnly, typingOnly, catOnly, openOnly, startOnly, anchorOnly };

// The start and the anchor's steady figures are read on agents that redraw recorded screens.
bool redrawsRecordedScreens(Mode mode) {
    return mode == Mode::startOnly || mode == Mode::anchorOnly;
}
// The steady figures are read over several windows of two 16 s sampling rounds each, so a round
// that reads more than most (every fourth walks the processes again) falls inside a window as
// often as it comes; the rows give their mean and spread.
constexpr int steadyWindows = 4;
constexpr int windowSeconds = 32;
// Rounds of a workspace overview, the dashboard and a pane, one after the other.
constexpr int rounds = 20;
// Turns of opening a session on each side.
constexpr int openTurns = 8;
// The large output: as many numbered lines of 80 bytes as make 20 MB.
constexpr int catFileLines = 250'000;

double ms(qint64 ns) {
    return double(ns) / 1e6;
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 2)
                                          : QString();
}

void progress(const char* what) {
    std::fprintf(stderr, "%s (load %s)\n", what, qPrintable(loadAverage()));
}

// Runs the event loop until done() or the timeout; false on the timeout.
bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

void spinFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs work on a thread of its own while this one keeps the application's event loop going.
void runBesideEventLoop(const std::function<void()>& work) {
    QEventLoop loop;
    std::thread thread([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    thread.join();
}

// The X server as a user meets it: keys typed through XTest, pixels read back from the screen.
class Screen {
public:
    Screen() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~Screen() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    QByteArray grab(const QRect& area) const {
        const xcb_get_image_cookie_t cookie =
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, qint16(area.x()),
                          qint16(area.y()), quint16(area.width()), quint16(area.height()), ~0u);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(m_connection, cookie, nullptr);
        if (!reply)
            return {};
        const QByteArray pixels(reinterpret_cast<const char*>(xcb_get_image_data(reply)),
                                xcb_get_image_data_length(reply));
        std::free(reply);
        return pixels;
    }

    void type(xcb_keysym_t symbol) const {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, symbol);
        if (!codes)
            return;
        const xcb_keycode_t code = codes[0];
        std::free(codes);
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_flush(m_connection);
    }

    // A left click at a point of the screen, as the user's mouse makes it.
    void click(const QPoint& point) const {
        moveTo(point);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_flush(m_connection);
    }

    // The pointer to the screen's bottom right corner, where it hovers over nothing.
    void park() const {
        const xcb_screen_t* const screen =
            xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        moveTo(QPoint(screen->width_in_pixels - 1, screen->height_in_pixels - 1));
        xcb_flush(m_connection);
    }

    // Whether a third of area is green, as tmux's status line is by default.
    bool showsStatusLine(const QRect& area) const {
        const QByteArray pixels = grab(area);
        const auto* words = reinterpret_cast<const quint32*>(pixels.constData());
        const qsizetype count = pixels.size() / 4;
        const qsizetype green = std::count_if(words, words + count, [](quint32 word) {
            const int r = int(word >> 16 & 0xff), g = int(word >> 8 & 0xff), b = int(word & 0xff);
            return g > 100 && g > r + 50 && g > b + 50;
        });
        return count > 0 && green * 3 > count;
    }

    // Pixels in area that differ from its top-right corner, which a terminal leaves blank.
    int inkIn(const QRect& area) const {
        const QByteArray pixels = grab(area);
        if (pixels.size() < 4)
            return 0;
        const auto* words = reinterpret_cast<const quint32*>(pixels.constData());
        const qsizetype count = pixels.size() / 4;
        const quint32 background = words[area.width() - 1];
        return int(std::count_if(words, words + count, [&](quint32 word) {
            return (word & 0xffffff) != (background & 0xffffff);
        }));
    }

    // Waits until area differs from reference; the time its grab began, or nothing after 3 s.
    std::optional<qint64> firstChange(const QRect& area, const QByteArray& reference) const {
        const qint64 deadline = bench::monotonicNanoseconds() + 3'000'000'000;
        while (bench::monotonicNanoseconds() < deadline) {
            const qint64 began = bench::monotonicNanoseconds();
            if (grab(area) != reference)
                return began;
        }
        return std::nullopt;
    }

private:
    void moveTo(const QPoint& point) const {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                            qint16(point.x()), qint16(point.y()), 0);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t* m_symbols;
};

struct Spread {
    double median = 0;
    double p90 = 0;
    double max = 0;
};

Spread spread(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[size_t(q * double(values.size() - 1))]; };
    return {at(0.5), at(0.9), values.back()};
}

// One typing run: each key's time to the agent (from its log of reads) and to the pixels.
struct Typing {
    std::vector<double> toRemote;
    std::vector<double> echoToPixels;
    std::vector<double> total;
};

// The agent's log of reads: one CLOCK_MONOTONIC time per read, in nanoseconds.
std::vector<qint64> readLog(const QString& path) {
    std::vector<qint64> times;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return times;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            times.push_back(line.toLongLong());
    return times;
}

// The agent's log of reads in the session.
QString readsPath(const SshServer& server, const QString& session) {
    return StandInAgent(server).state(session) + QStringLiteral("/reads");
}

// Empties the agent's input box, as C-u does, and then its log of reads, so that a block starts
// from the same screen and reads its own keys only.
void clearDraft(const SshServer& server, const QString& session) {
    server.runAsKeyUser(QStringLiteral("tmux send-keys -t '=%1:' C-u").arg(session));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QFile log(readsPath(server, session));
    log.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

// The pixels of area once two grabs 200 ms apart agree, so a window still drawing its first
// screen, or a key's echo, has come to rest.
QByteArray settled(const Screen& screen, const QRect& area) {
    QByteArray last = screen.grab(area);
    for (int turn = 0; turn < 50; ++turn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QByteArray now = screen.grab(area);
        if (now == last)
            break;
        last = std::move(now);
    }
    return last;
}

// The rows of area that a key typed into the focused window changes most: of the runs of pixel
// rows that differ after it, the one with the most pixels changed, the agent's input box; so
// neither the caret blinking on the screen's last row nor a line drawn again a shade apart counts.
QRect echoBand(const Screen& screen, const QRect& area) {
    const QByteArray before = settled(screen, area);
    screen.type(xcb_keysym_t('x'));
    const QByteArray after = settled(screen, area);
    const int width = area.width();
    if (before.size() != after.size() || before.size() < qsizetype(width) * area.height() * 4)
        qFatal("the screen could not be read");
    const auto* const was = reinterpret_cast<const quint32*>(before.constData());
    const auto* const is = reinterpret_cast<const quint32*>(after.constData());
    struct Run {
        int top = -1, bottom = -1;
        qsizetype changed = 0;
    } best, run;
    for (int y = 0; y <= area.height(); ++y) {
        qsizetype changed = 0;
        for (int x = 0; y < area.height() && x < width; ++x)
            changed += was[y * width + x] != is[y * width + x];
        if (changed > 0) {
            run = {run.top < 0 ? y : run.top, y, run.changed + changed};
            continue;
        }
        if (run.changed > best.changed)
            best = run;
        run = {};
    }
    if (best.top < 0)
        qFatal("a key typed changed nothing on the screen");
    return QRect(area.x(), area.y() + best.top, width, best.bottom - best.top + 1);
}

// Types count letters into whatever has the focus, area being where they appear, and adds them to
// typing; first is the block's first key among all the side's keys, which sets the letters and
// the pauses (250-400 ms, a person's pace).
void typeInto(const Screen& screen, const QRect& area, const QString& logPath, int first, int count,
              Typing& typing) {
    std::vector<qint64> pressed;
    std::vector<std::optional<qint64>> drawn;
    for (int i = first; i < first + count; ++i) {
        const QByteArray before = screen.grab(area);
        const qint64 press = bench::monotonicNanoseconds();
        screen.type(xcb_keysym_t('a' + i % 26));
        pressed.push_back(press);
        drawn.push_back(screen.firstChange(area, before));
        std::this_thread::sleep_for(std::chrono::milliseconds(250 + (i * 37) % 151));
    }
    const std::vector<qint64> received = readLog(logPath);
    std::fprintf(stderr, "  each key to the agent + to the pixels, ms:");
    for (size_t i = 0; i < pressed.size(); ++i) {
        if (drawn[i])
            typing.total.push_back(ms(*drawn[i] - pressed[i]));
        if (i < received.size()) {
            typing.toRemote.push_back(ms(received[i] - pressed[i]));
            if (drawn[i])
                typing.echoToPixels.push_back(ms(*drawn[i] - received[i]));
        }
        if (drawn[i] && i < received.size())
            std::fprintf(stderr, " %.1f+%.1f", ms(received[i] - pressed[i]),
                         ms(*drawn[i] - received[i]));
        else
            std::fprintf(stderr, " -");
    }
    std::fprintf(stderr, "\n");
}

// A process's CPU and its children's, as a share of one core over a window.
double ownCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A bash under the agent's name that draws a recorded agent screen whole and then the other, each
// after a pause of 2-6 s on a pipe, so it forks nothing: the screens are read into it once.
void writeScreenAgent(const QString& home) {
    QDir().mkpath(home + QStringLiteral("/screens"));
    QByteArray script = "exec 9<> <(:)\n";
    const QStringList names{QStringLiteral("claude-busy"),
                            QStringLiteral("claude-ready-after-turn")};
    for (qsizetype index = 0; index < names.size(); ++index) {
        QFile recorded(QStringLiteral(PELICARTE_STATUS_FIXTURES "/%1.ansi").arg(names[index]));
        if (!recorded.open(QIODevice::ReadOnly))
            qFatal("no recorded screen %s", qPrintable(names[index]));
        QByteArray lines = recorded.readAll();
        if (lines.endsWith('\n'))
            lines.chop(1);
        // Each line erased before it is drawn, over the last screen, from the top.
        const QByteArray frame = "\033[H\033[2K" + lines.replace("\n", "\r\n\033[2K") + "\033[J";
        const QString path = home + QStringLiteral("/screens/") + names[index];
        QFile framed(path);
        framed.open(QIODevice::WriteOnly);
        framed.write(frame);
        script +=
            "IFS= read -r -d '' s" + QByteArray::number(index) + " < '" + path.toUtf8() + "'\n";
    }
    script += "while :; do for s in \"$s0\" \"$s1\"; do printf '%s' \"$s\"; "
              "read -t $((2 + RANDOM % 5)) -u 9; done; done\n";
    QFile agent(home + QStringLiteral("/screens.sh"));
    agent.open(QIODevice::WriteOnly);
    agent.write(script);
}

// The server's account: agents that redraw a line every 2-6 s (a bash under the agent's name that
// sleeps on a pipe, so it forks nothing), or whole recorded screens for the start and the anchor
// alone; besides, for the other figures, the stand-in agent in a session for each side to type
// into, a plain shell whose window lends the app's connection to the large output, and a 20 MB
// file of numbered 80-column lines.
void seed(const SshServer& server, Mode mode) {
    const QString home = server.keyUserHome();
    // The redrawing bash goes by the agent's name too; the stand-in agent takes ~/bin.
    QDir().mkpath(home + QStringLiteral("/loop"));
    QFile::copy(QStringLiteral("/bin/bash"), home + QStringLiteral("/loop/claude"));
    QFile agent(home + QStringLiteral("/agent.sh"));
    agent.open(QIODevice::WriteOnly);
    agent.write(
        "exec 9<> <(:)\nn=0\nwhile :; do n=$((n+1)); printf '\\r\\033[K* Working on step %d "
        "(esc to interrupt)' \"$n\"; read -t $((2 + RANDOM % 5)) -u 9; done\n");
    agent.close();
    writeScreenAgent(home);
    server.runAsKeyUser(QStringLiteral("chmod 755 ~/loop/claude"));
    bench::startSessions(server, agentCount,
                         redrawsRecordedScreens(mode)
                             ? QStringLiteral("tmux new-session -d -x 100 -y %1 -s agent-$i "
                                              "\"$HOME/loop/claude $HOME/screens.sh\"")
                                   .arg(agentRows)
                             : QStringLiteral("tmux new-session -d -x 120 -y 40 -s agent-$i "
                                              "\"$HOME/loop/claude $HOME/agent.sh\""));
    if (redrawsRecordedScreens(mode))
        return;
    server.runAsKeyUser(QStringLiteral("seq -f '%079g' 1 %1 > ~/big.txt").arg(catFileLines));
    server.runAsKeyUser(QStringLiteral("tmux new-session -d -x 80 -y 30 -s cat-app"));
    const StandInAgent typing(server);
    typing.install();
    for (const char* side : {"-app", "-xterm"})
        typing.start(typingSession + QLatin1String(side), QStringLiteral("claude"),
                     QStringLiteral("default"), 100, agentRows);
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString xdotool(const QStringList& arguments) {
    return run(QStringLiteral("xdotool"), arguments);
}

// Gives the X window the focus through the window manager, as a user's click on it would.
void activateWindow(const QString& window) {
    xdotool({"windowactivate", "--sync", window});
}

// `xterm -e ssh -t host tmux attach -t <session>`, as a user would watch one session.
class Anchor {
public:
    // The typing runs pin xterm's font to the app's; opening a session keeps xterm's default.
    enum class Font { pinned, xtermDefault };

    // A window of 100 columns by rows.
    Anchor(const SshServer& server, const QString& session, Font font = Font::pinned, int rows = 30)
        : m_title("anchor-" + session) {
        m_started = bench::monotonicNanoseconds();
        const QStringList pinned = font == Font::pinned
                                       ? QStringList{"-fa", "DejaVu Sans Mono", "-fs", "10"}
                                       : QStringList{};
        m_process.start(QStringLiteral("xterm"),
                        pinned + QStringList{"-geometry",
                                             QStringLiteral("100x%1+0+0").arg(rows),
                                             "-T",
                                             m_title,
                                             "-e",
                                             "ssh",
                                             "-tt",
                                             "-i",
                                             server.clientKeyPath(),
                                             "-p",
                                             QString::number(server.port()),
                                             "-o",
                                             "StrictHostKeyChecking=no",
                                             "-o",
                                             "UserKnownHostsFile=/dev/null",
                                             "-o",
                                             "LogLevel=ERROR",
                                             server.keyUser() + "@" + server.host(),
                                             "tmux",
                                             "attach",
                                             "-t",
                                             session});
    }

    // From xterm's start to tmux's status line drawn on its last row.
    bool waitForStatusLine(const Screen& screen) {
        const QRect lastRow(area.x(), area.bottom() - 9, area.width() / 2, 4);
        const qint64 deadline = bench::monotonicNanoseconds() + 20'000'000'000;
        while (!screen.showsStatusLine(lastRow))
            if (bench::monotonicNanoseconds() > deadline)
                return false;
        statusLineDrawn = ms(bench::monotonicNanoseconds() - m_started);
        return true;
    }
    ~Anchor() {
        m_process.kill();
        m_process.waitForFinished();
    }
    Anchor(const Anchor&) = delete;
    Anchor& operator=(const Anchor&) = delete;

    // The window's place on the screen and its start to its first drawn screen.
    bool waitForFirstScreen(const Screen& screen) {
        const QString window = xdotool({"search", "--sync", "--name", "^" + m_title + "$"});
        m_window = window.section('\n', 0, 0);
        // xdotool counts the window manager's frame twice; xwininfo gives the screen position.
        const QString geometry = run(QStringLiteral("xwininfo"), {"-id", m_window});
        const auto value = [&](const QString& label) {
            for (const QString& line : geometry.split('\n'))
                if (line.trimmed().startsWith(label))
                    return line.section(':', 1).trimmed().toInt();
            return 0;
        };
        area = QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                     value("Height"));
        if (area.isEmpty())
            return false;
        const qint64 deadline = bench::monotonicNanoseconds() + 20'000'000'000;
        while (screen.inkIn(area) < 200)
            if (bench::monotonicNanoseconds() > deadline)
                return false;
        opened = ms(bench::monotonicNanoseconds() - m_started);
        return true;
    }
    const QString& window() const { return m_window; }
    double cpuSeconds() const {
        double seconds = bench::processCpuSeconds(QString::number(m_process.processId()));
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (pid.toInt() > 0 && stat.open(QIODevice::ReadOnly) &&
                stat.readAll().split(' ').value(3).toLongLong() == m_process.processId())
                seconds += bench::processCpuSeconds(pid);
        }
        return seconds;
    }

    QRect area;
    double opened = 0;
    double statusLineDrawn = 0;

private:
    QString m_title;
    QString m_window;
    qint64 m_started = 0;
    QProcess m_process;
};

// The server's CPU and the watcher's own over each steady window, in % of a core.
struct Steady {
    std::vector<double> server;
    std::vector<double> own;
};

// Runs the event loop or sleeps for each window, as wait does, and reads both figures around it.
// The watcher's own figure is read inside the server's: reading the server walks every process
// under /proc, which at a thousand sessions would count a few tenths of a percent as the app's.
Steady measureSteady(const std::function<double()>& serverSeconds,
                     const std::function<double()>& ownSeconds,
                     const std::function<void(int)>& wait) {
    Steady steady;
    for (int window = 0; window < steadyWindows; ++window) {
        const double server0 = serverSeconds(), own0 = ownSeconds();
        wait(windowSeconds);
        const double own = ownSeconds() - own0;
        steady.server.push_back(100 * (serverSeconds() - server0) / windowSeconds);
        steady.own.push_back(100 * own / windowSeconds);
    }
    return steady;
}

// The typing of both sides, measured in the same minutes.
struct SideBySide {
    Typing app, anchor;
};

struct Figures {
    // Fresh, and after the rounds of overviews, dashboards and panes.
    SideBySide typing, typingAfterRounds;
    // Each turn of opening a session.
    std::vector<double> appOpens, anchorOpens;
    Steady app, anchor;
    // From the app's start to every agent's row having its state, in seconds.
    double firstStates = 0;
    // ... and to every agent's screen having been read.
    double screensRead = 0;
    double rssBefore = 0, rssAfter = 0;
    // The large output as the pane's terminal holds it: its lines, and the first and last of the
    // file's numbered lines among them (0 when none).
    qsizetype catLines = 0;
    qlonglong catFirst = 0, catLast = 0;
};

void row(const char* what, double app, double anchor, const char* unit, const char* goal) {
    std::printf("%-44s %10.2f %10.2f %8.2fx  %s %s\n", what, app, anchor,
                anchor > 0 ? app / anchor : 0.0, unit, goal);
}

void spreadRows(const char* what, const std::vector<double>& app, const std::vector<double>& anchor,
                const char* goal) {
    const Spread a = spread(app), b = spread(anchor);
    std::printf("%-44s %10.2f %10.2f %8.2fx  ms %s (p90 %.2f / %.2f, max %.1f / %.1f, n %zu / "
                "%zu)\n",
                what, a.median, b.median, b.median > 0 ? a.median / b.median : 0.0, goal, a.p90,
                b.p90, a.max, b.max, app.size(), anchor.size());
}

double mean(const std::vector<double>& values) {
    return values.empty()
               ? 0
               : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// The means of the windows, then each side's range and, for a figure of the same server, the
// app's less the anchor's.
void windowRows(const char* what, const std::vector<double>& app, const std::vector<double>& anchor,
                const char* goal, bool sameServer) {
    const auto [appLow, appHigh] = std::minmax_element(app.begin(), app.end());
    const auto [anchorLow, anchorHigh] = std::minmax_element(anchor.begin(), anchor.end());
    row(what, mean(app), mean(anchor), "%", goal);
    const QByteArray less =
        sameServer ? QByteArray::number(mean(app) - mean(anchor), 'f', 2) : QByteArray();
    std::printf("%-44s %10s %21s  (windows of %d s: %.2f-%.2f / %.2f-%.2f, n %zu / %zu)\n",
                sameServer ? "... less the anchor's" : "... over windows", less.constData(), "",
                windowSeconds, *appLow, *appHigh, *anchorLow, *anchorHigh, app.size(),
                anchor.size());
}

void catRow(const Figures& f) {
    std::printf("%-44s %10.1f -> %.1f MiB after a 20 MB cat received whole by a pane's "
                "terminal in this process (a shell on the app's connection, no tmux between, "
                "through the pane's reader and pump); the terminal holds %lld lines, the file's "
                "lines %lld to %lld of %d; the engine's own figure for them: %.1f MB (41 MB per "
                "50k lines at 80 columns; goal within 1.2x of it)\n",
                "app RSS", f.rssBefore, f.rssAfter, qlonglong(f.catLines), f.catFirst, f.catLast,
                catFileLines, 41.0 * double(f.catLines) / 50000);
}

void typingRows(const char* when, const SideBySide& typing) {
    const Typing &app = typing.app, &anchor = typing.anchor;
    std::printf("%s\n", when);
    spreadRows("keystroke to pixels, median", app.total, anchor.total, "within 1.2x, p90 too");
    spreadRows("... key to the agent, median", app.toRemote, anchor.toRemote, "within 1.2x");
    spreadRows("... agent's redraw to pixels, median", app.echoToPixels, anchor.echoToPixels,
               "under 10 ms");
}

void typingReport(const Figures& f) {
    std::printf("\nload average %s\n", qPrintable(loadAverage()));
    std::printf("%-44s %10s %10s %9s\n", "", "Pelicarte", "xterm", "ratio");
    typingRows("fresh", f.typing);
    typingRows("after the rounds", f.typingAfterRounds);
}

void openRow(const Figures& f) {
    spreadRows("click on a session to tmux's status line", f.appOpens, f.anchorOpens,
               "within 1.1x (xterm: its start with ssh and tmux attach, default font)");
}

void openReport(const Figures& f) {
    std::printf("\nload average %s\n", qPrintable(loadAverage()));
    std::printf("%-44s %10s %10s %9s\n", "", "Pelicarte", "xterm", "ratio");
    openRow(f);
}

// The means of one side's windows and their range.
void oneSideRow(const char* what, const std::vector<double>& values, const char* goal) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("%-44s %10.2f %%  %s (windows of %d s: %.2f-%.2f, n %zu)\n", what, mean(values),
                goal, windowSeconds, low == values.end() ? 0.0 : *low,
                high == values.end() ? 0.0 : *high, values.size());
}

void startReport(const Figures& f) {
    std::printf("\nload average %s, %d sessions\n", qPrintable(loadAverage()), agentCount);
    std::printf("%-44s %10.2f s  under 2 s at 1,000 sessions\n",
                "every row with a state after the app's start", f.firstStates);
    std::printf("%-44s %10.2f s\n", "... every row's screen read", f.screensRead);
    oneSideRow("app CPU, steady (% of a core)", f.app.own, "under 1 % at 100, 2 % at 1,000");
    oneSideRow("server CPU while watching (% of a core)", f.app.server, "");
}

void anchorReport(const Figures& f) {
    std::printf("\nload average %s, %d sessions\n", qPrintable(loadAverage()), agentCount);
    oneSideRow("xterm CPU, steady (% of a core)", f.anchor.own, "");
    oneSideRow("server CPU while watching (% of a core)", f.anchor.server, "");
}

void report(const Figures& f) {
    typingReport(f);
    openRow(f);
    windowRows("server CPU while watching (% of a core)", f.app.server, f.anchor.server,
               "under 2 % less the anchor's", true);
    windowRows("app CPU, steady (% of a core)", f.app.own, f.anchor.own, "under 1 %", false);
    catRow(f);
}

// The last row of the terminal's grid on the screen, less a margin on each side of the cell.
QRect lastRow(kestrix::TerminalView& view) {
    const auto cell = view.cellDimension();
    const int top = int(cell.height * (view.getTerminal().rows() - 1));
    return QRect(view.mapToGlobal(QPoint(0, top + 2)),
                 QSize(view.width() / 2, std::max(1, int(cell.height) - 4)));
}

// Back, one step per turn of the event loop as the user's presses come, until the root shows: the
// view of each destination passed goes before the next is built.
void backToTheRoot(DetailContainerView& detail) {
    while (!detail.detailPath().isEmpty()) {
        detail.goBack();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// From the user's click on a session's row in the main window (through the X server, as the mouse
// makes it) to tmux's status line drawn in the pane it opens.
double clickToStatusLine(MainWindow& main) {
    SessionRow* row = nullptr;
    for (SessionRow* const candidate : main.findChildren<SessionRow*>())
        if (!row && candidate->inputs().session.name.startsWith(QStringLiteral("agent-")) &&
            !candidate->visibleRegion().isEmpty())
            row = candidate;
    if (!row)
        qFatal("no session row on screen");
    main.activateWindow();
    main.raise();
    spinFor(1000);
    DetailContainerView& detail = *main.findChild<DetailContainerView*>();
    const Screen screen;
    QTimer tick;
    tick.start(2);
    const qint64 clicked = bench::monotonicNanoseconds();
    // On the row's name, left of the buttons at its end.
    screen.click(row->mapToGlobal(QPoint(row->width() / 4, row->height() / 2)));
    const qint64 deadline = clicked + 20'000'000'000;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        auto* const view = detail.topView()->findChild<kestrix::TerminalView*>();
        if (view && view->isVisible() && screen.showsStatusLine(lastRow(*view)))
            break;
        if (bench::monotonicNanoseconds() > deadline) {
            std::fprintf(stderr, "app: no status line 20 s after the click (%s, path of %lld)\n",
                         view ? "a terminal" : "no terminal",
                         qlonglong(detail.detailPath().size()));
            break;
        }
    }
    const double opened = ms(bench::monotonicNanoseconds() - clicked);
    // Left over the row, the pointer would open its preview.
    screen.park();
    backToTheRoot(detail);
    return opened;
}

// The threads of this process, as the kernel counts them.
int threadCount() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    return 0;
}

// The app's CPU and the GUI thread's wakes over a window of the event loop.
struct Window {
    double cpu = 0;
    double wakes = 0;
};

Window measureWindow() {
    const double cpu0 = ownCpuSeconds();
    const qint64 wakes0 = bench::guiThreadWakes();
    spinFor(windowSeconds * 1000);
    return {100 * (ownCpuSeconds() - cpu0) / windowSeconds,
            double(bench::guiThreadWakes() - wakes0) / windowSeconds};
}

// Prints the row and gives the resident size it printed.
double roundRow(const QString& what, std::optional<Window> window = std::nullopt) {
    const double resident = bench::residentMiB();
    std::printf("%-24s RSS %7.1f MiB (anonymous %.1f, heap in use %.1f), threads %3d (pane %d)",
                qPrintable(what), resident, bench::statusMiB("RssAnon"), bench::heapInUseMiB(),
                threadCount(), testing::paneThreads());
    if (window)
        std::printf(", app CPU %.2f %% of a core, GUI thread woken %.0f times a second",
                    window->cpu, window->wakes);
    std::printf("\n");
    std::fflush(stdout);
    return resident;
}

// A workspace holding every agent, whose overview shows a card for each.
QUuid agentsWorkspace(AppModel& model, const Server& box) {
    WorkspaceList& workspaces = model.workspaceListService();
    const QUuid id = workspaces.addWorkspace(QStringLiteral("Agents"));
    for (int i = 1; i <= agentCount; ++i) {
        WorkspaceItem item;
        item.id = QUuid::createUuid();
        item.serverId = box.id;
        item.tmuxSessionName = QStringLiteral("agent-%1").arg(i);
        workspaces.addItem(item, id);
    }
    return id;
}

// What a user does over and over in the main window: a workspace's overview, the waiting
// dashboard, then one agent's pane, each on top of the last. Prints the process's size and
// threads after each round, the CPU with one pane open before the rounds and after them, and the
// size and threads again once the user went back to the root and 30 s passed.
void measureRounds(PelicarteApplication& app, MainWindow& main, const Server& box) {
    const QUuid workspace = agentsWorkspace(app.model(), box);
    DetailContainerView& detail = *main.findChild<DetailContainerView*>();
    WindowEventBus& bus = main.eventBus();
    std::printf("\nrounds of a workspace overview (%d cards), the dashboard and a pane\n",
                agentCount);
    const auto shows = [&] {
        auto* const view = detail.topView()->findChild<kestrix::TerminalView*>();
        return view && testing::terminalText(view->terminal()).contains("Working on step");
    };
    roundRow(QStringLiteral("before"));
    Q_EMIT bus.openSession(
        SessionNavigationTarget{box.id, QStringLiteral("agent-1"), std::nullopt, std::nullopt});
    if (!spinUntil(shows, 30000))
        progress("rounds: the first pane showed no agent");
    const double beforeRoundsRss =
        roundRow(QStringLiteral("one pane, fresh, %1 s").arg(windowSeconds), measureWindow());
    backToTheRoot(detail);
    double firstRoundRss = 0;
    for (int round = 1; round <= rounds; ++round) {
        Q_EMIT bus.openSidebar(
            WindowRequestInfo::selection(SidebarSelection::workspaceOverview(workspace)));
        if (!spinUntil(
                [&] { return detail.topView()->findChildren<WaitingCard*>().size() >= agentCount; },
                30000))
            progress("rounds: the overview showed too few cards");
        spinFor(1000);
        Q_EMIT bus.openSidebar(
            WindowRequestInfo::selection(SidebarSelection::waitingForYouSummary()));
        spinFor(1000);
        const QString name = QStringLiteral("agent-%1").arg(1 + (round - 1) % agentCount);
        Q_EMIT bus.openSession(SessionNavigationTarget{box.id, name, std::nullopt, std::nullopt});
        if (!spinUntil(shows, 30000))
            progress("rounds: the pane showed no agent");
        spinFor(1000);
        const double resident = roundRow(QStringLiteral("round %1").arg(round));
        if (round == 1) {
            firstRoundRss = resident;
            // What the first overview and dashboard built is given back once they are left.
            std::printf("RSS after the first round against before it: %+.1f MiB (goal: within "
                        "10 MiB)\n",
                        resident - beforeRoundsRss);
        }
        // Against round 1, which built the overview's hundred cards once: the heap keeps the
        // room they took after they are freed, and every later overview reuses it.
        if (round == rounds)
            std::printf("RSS at round %d against round 1: %+.1f MiB (goal: within 10 MiB)\n",
                        rounds, resident - firstRoundRss);
    }
    roundRow(QStringLiteral("one pane open, %1 s").arg(windowSeconds), measureWindow());
    backToTheRoot(detail);
    spinFor(30000);
    roundRow(QStringLiteral("back at the root, 30 s"));
}

// From xterm's start on a session to tmux's status line drawn in it.
double anchorOpening(const SshServer& server, const Screen& screen) {
    Anchor opening(server, QStringLiteral("agent-2"), Anchor::Font::xtermDefault);
    if (!opening.waitForFirstScreen(screen) || !opening.waitForStatusLine(screen))
        qFatal("xterm showed no status line");
    return opening.statusLineDrawn;
}

void measureAnchor(const SshServer& server, const Screen& screen, Figures& f) {
    const QList<int> roots = bench::serverRoots(server, {QStringLiteral("default")});
    f.anchorOpens.push_back(anchorOpening(server, screen));
    {
        Anchor watching(server, QStringLiteral("agent-1"));
        if (!watching.waitForFirstScreen(screen))
            qFatal("xterm showed no screen");
        f.anchor = measureSteady(
            [&] { return bench::serverCpuSeconds(roots); }, [&] { return watching.cpuSeconds(); },
            [](int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); });
    }
}

SessionWindow& openSession(PelicarteApplication& app, const Server& box, const QString& name) {
    SessionWindow* const window = app.openSessionWindow({box.id, name, std::nullopt, std::nullopt});
    if (!window || !QTest::qWaitForWindowExposed(window))
        qFatal("no session window");
    return *window;
}

// The terminal's place on the screen, as far as it is on the screen.
QRect onScreen(QWidget& view) {
    return QRect(view.mapToGlobal(QPoint(0, 0)), view.size()) &
           QGuiApplication::primaryScreen()->geometry();
}

// Grows the window until its terminal holds the agent's screen and tmux's status line, as xterm's
// window does, puts it to the right of xterm's, so neither covers the other's input box, and
// waits until the agent's input box shows.
void fitAgentScreen(SessionWindow& window, kestrix::TerminalView& view, const QRect& anchor) {
    const auto cell = view.cellDimension();
    const QSize needed(int(cell.width * 100) + 1, int(cell.height * (agentRows + 1)) + 1);
    window.resize(window.size() + needed.expandedTo(view.size()) - view.size());
    window.move(anchor.right() + 8, 0);
    if (!spinUntil(
            [&] {
                return view.getTerminal().rows() > agentRows &&
                       testing::terminalText(view.getTerminal()).contains(QChar(0x276f));
            },
            20000))
        qFatal("the app's terminal showed no agent's input box");
}

// The window's input box row, found by a key typed into it (which the box's next clearing
// takes back).
QRect echoBandOf(const Screen& screen, const QString& windowId, const QRect& area) {
    QRect band;
    runBesideEventLoop([&] {
        activateWindow(windowId);
        band = echoBand(screen, area);
    });
    return band;
}

// Both sides typed into the agent, their windows open together: the keys go in blocks, xterm's
// and the app's in turn (xterm, app, app, xterm, ...), so that both are measured in the same
// minutes and a drift of the machine meets both alike. Reads the pixels of each window's input box
// row.
SideBySide typeSideBySide(PelicarteApplication& app, const SshServer& server, const Server& box) {
    const Screen screen;
    const QString xtermSession = typingSession + QStringLiteral("-xterm");
    const QString appSession = typingSession + QStringLiteral("-app");
    Anchor anchor(server, xtermSession, Anchor::Font::pinned, agentRows + 1);
    if (!anchor.waitForFirstScreen(screen))
        qFatal("xterm showed no screen");
    SessionWindow& window = openSession(app, box, appSession);
    spinUntil([&] { return window.content().pane().sessionModel().channel() != nullptr; }, 20000);
    auto* const view = window.findChild<kestrix::TerminalView*>();
    fitAgentScreen(window, *view, anchor.area);
    view->setFocus();
    const QString appWindow = QString::number(window.winId());
    const QRect bands[] = {echoBandOf(screen, anchor.window(), anchor.area),
                           echoBandOf(screen, appWindow, onScreen(*view))};
    std::fprintf(stderr, "input box rows: xterm %d,%d %dx%d, app %d,%d %dx%d\n", bands[0].x(),
                 bands[0].y(), bands[0].width(), bands[0].height(), bands[1].x(), bands[1].y(),
                 bands[1].width(), bands[1].height());
    SideBySide runs;
    constexpr int perBlock = keystrokes / (typingBlocks / 2);
    for (int block = 0; block < typingBlocks; ++block) {
        const bool onApp = (block + 1) / 2 % 2 == 1;
        const QString& session = onApp ? appSession : xtermSession;
        clearDraft(server, session);
        runBesideEventLoop([&] { activateWindow(onApp ? appWindow : anchor.window()); });
        if (onApp && !spinUntil([&] { return QApplication::focusWidget() == view; }, 5000))
            qFatal("the app's terminal did not take the focus");
        spinFor(500);
        Typing& typing = onApp ? runs.app : runs.anchor;
        runBesideEventLoop([&] {
            typeInto(screen, bands[onApp], readsPath(server, session), block / 2 * perBlock,
                     perBlock, typing);
        });
        std::fprintf(stderr, "%s: %zu keys, median %.2f ms (load %s)\n", onApp ? "app" : "xterm",
                     typing.total.size(), spread(typing.total).median, qPrintable(loadAverage()));
    }
    window.close();
    progress("typed on both sides");
    return runs;
}

// The first and last of the file's numbered lines that the buffer holds.
std::pair<qlonglong, qlonglong> numberedRange(const bench::ShellPane& pane) {
    std::pair<qlonglong, qlonglong> range{0, 0};
    for (int row = 0; row < pane.buffer().lines().count(); ++row) {
        const QString text = pane.line(row);
        bool numbered = false;
        const qlonglong number = text.size() == 79 ? text.toLongLong(&numbered) : 0;
        if (!numbered)
            continue;
        if (!range.first)
            range.first = number;
        range.second = number;
    }
    return range;
}

// tmux hands its client the screen as it stands, not the whole stream: the large output comes
// from a shell on the app's own connection to the server, with no tmux between, through a pane's
// reader and pump into its terminal, in this process beside the app, and the terminal's lines
// show how much of it arrived.
void measureCat(PelicarteApplication& app, const Server& box, Figures& f) {
    SessionWindow& lender = openSession(app, box, QStringLiteral("cat-app"));
    TerminalSessionModel& session = lender.content().pane().sessionModel();
    spinUntil([&] { return session.liveConnection() != nullptr; }, 20000);
    bench::ShellPane flood(session.liveConnection());
    flood.turnUntil([] { return false; }, 2000);
    f.rssBefore = bench::residentMiB();
    flood.model->writeUserInput(flood.channel, "cat ~/big.txt; echo cat-$((6*7))\n");
    flood.turnUntil([&] { return flood.screen(1).startsWith("cat-42"); }, 600000);
    if (!flood.screen(1).startsWith("cat-42"))
        progress("app: the 20 MB cat did not finish in 10 minutes");
    spinFor(5000);
    f.rssAfter = bench::residentMiB();
    f.catLines = flood.buffer().lines().count();
    std::tie(f.catFirst, f.catLast) = numberedRange(flood);
    flood.end();
    lender.close();
}

// Turns of xterm's opening and the app's, one after the other while the app's event loop runs,
// each turn after a pause of its own length so that the clicks meet the app's sampling rounds at
// different points.
void measureOpenings(const SshServer& server, MainWindow& main, Figures& f) {
    for (int turn = 1; turn <= openTurns; ++turn) {
        // Out of xterm's way, which the window manager would place below the active window.
        main.showMinimized();
        runBesideEventLoop([&] { f.anchorOpens.push_back(anchorOpening(server, Screen())); });
        main.showNormal();
        f.appOpens.push_back(clickToStatusLine(main));
        std::fprintf(stderr, "opening %d: app %.0f ms, xterm %.0f ms (load %s)\n", turn,
                     f.appOpens.back(), f.anchorOpens.back(), qPrintable(loadAverage()));
        spinFor(1500 + (turn * 1300) % 4000);
    }
}

// From the app's start, taken before the application was made, to every agent's row having its
// state (the listing's guess counts), as the main window opens at launch and the model's sampler
// sweeps, and on to every agent's screen having been read; then the app's CPU and the server's,
// steady.
void measureStart(PelicarteApplication& app, const SshServer& server, const Server& box,
                  qint64 started, Figures& f) {
    app.delegate().applicationDidFinishLaunching();
    SplashController::shared().dismiss();
    AppModel& model = app.model();
    const bench::EveryRowStated stated(model.sessionDirectory().sessionsByServerId(),
                                       model.statusSampling().sessionStates(), box.id, agentCount);
    MainWindow* const main = app.openMainWindow();
    if (!QTest::qWaitForWindowExposed(main))
        qFatal("no main window");
    if (!spinUntil([&] { return stated.doneAt().has_value(); }, 120000))
        qFatal("a row had no state two minutes after the start");
    f.firstStates = double(*stated.doneAt() - started) / 1e9;
    progress("app: every row has its state");
    if (!spinUntil(
            [&] {
                return bench::everyScreenRead(
                    model.sessionDirectory().sessionsByServerId().get().value(box.id),
                    model.statusSampling().recentScrollbackTails(), box.id);
            },
            120000))
        qFatal("a row's screen was not read two minutes after the start");
    f.screensRead = double(bench::monotonicNanoseconds() - started) / 1e9;
    const QList<int> roots = bench::serverRoots(server, {QStringLiteral("default")});
    spinFor(20000);
    f.app = measureSteady([&] { return bench::serverCpuSeconds(roots); }, ownCpuSeconds,
                          [](int seconds) { spinFor(seconds * 1000); });
}

void measureApp(PelicarteApplication& app, const SshServer& server, const Server& box, Figures& f,
                Mode mode) {
    const QList<int> roots = bench::serverRoots(server, {QStringLiteral("default")});
    app.delegate().applicationDidFinishLaunching();
    SplashController::shared().dismiss();
    MainWindow* const main = app.openMainWindow();
    if (!QTest::qWaitForWindowExposed(main))
        qFatal("no main window");
    testing::runTask(app.model().sessionDiscoveryService().refreshSessions(box.id));
    const auto listed = [&] {
        return app.model().sessionDirectory().sessionsByServerId().get().value(box.id).size();
    };
    if (!spinUntil([&] { return listed() >= agentCount; }, 120000))
        qFatal("only %lld sessions listed", qlonglong(listed()));
    // The sampling loops come round once before the steady state is measured.
    spinFor(20000);
    progress("app: listed and sampled");
    if (mode == Mode::roundsOnly) {
        measureRounds(app, *main, box);
        return;
    }
    if (mode == Mode::catOnly) {
        measureCat(app, box, f);
        return;
    }
    if (mode == Mode::openOnly) {
        measureOpenings(server, *main, f);
        return;
    }
    if (mode == Mode::all) {
        f.app = measureSteady([&] { return bench::serverCpuSeconds(roots); }, ownCpuSeconds,
                              [](int seconds) { spinFor(seconds * 1000); });
        f.appOpens.push_back(clickToStatusLine(*main));
        progress("app: opened a session");
    }

    f.typing = typeSideBySide(app, server, box);
    measureRounds(app, *main, box);
    progress("app: went round");
    f.typingAfterRounds = typeSideBySide(app, server, box);
    if (mode == Mode::all)
        measureCat(app, box, f);
}

} // namespace

// With --rounds-only, the rounds of routes alone, without the anchor and the other figures; with
// --typing-only, the typing on both sides before and after the rounds alone; with --cat-only, the
// large output alone; with --open-only, turns of opening a session on each side alone; with
// --start-only, the app's start to every row's state and then its steady figures alone; with
// --anchor-only, xterm's steady figures alone. --sessions N puts N agents on the server.
int main(int argc, char** argv) {
    QByteArray option;
    for (int index = 1; index < argc; ++index) {
        const QByteArray argument(argv[index]);
        if (argument == "--sessions" && index + 1 < argc)
            agentCount = QByteArray(argv[++index]).toInt();
        else
            option = argument;
    }
    if (agentCount < 2)
        qFatal("--sessions needs two at least");
    const Mode mode = option == "--rounds-only"   ? Mode::roundsOnly
                      : option == "--typing-only" ? Mode::typingOnly
                      : option == "--cat-only"    ? Mode::catOnly
                      : option == "--open-only"   ? Mode::openOnly
                      : option == "--start-only"  ? Mode::startOnly
                      : option == "--anchor-only" ? Mode::anchorOnly
                                                  : Mode::all;
    testing::PrivateDisplay display(testing::PrivateDisplay::WindowManager::openbox);
    QApplication application(argc, argv);
    SshServer server;
    server.start();
    seed(server, mode);
    bench::enterMeasurement(bench::serverRoots(server, {QStringLiteral("default")}));
    Figures figures;
    if (mode == Mode::all || mode == Mode::anchorOnly) {
        const Screen screen;
        measureAnchor(server, screen, figures);
    }
    if (mode == Mode::anchorOnly) {
        server.runAsKeyUser(QStringLiteral("tmux kill-server; true"));
        anchorReport(figures);
        return 0;
    }

    testing::AppModelFixture fixture;
    fixture.useWallClock();
    // Typing writes the recently used list: into its file, as the app's own store does.
    fixture.dependencies.recentlyUsedStore = std::make_shared<RecentlyUsedStore>();
    fixture.secretStore->save(server.clientPrivateKey(), QStringLiteral("box-key"));
    Server box = testing::namedServer(QStringLiteral("Box"));
    box.hostname = server.host();
    box.port = server.port();
    box.username = server.keyUser();
    box.authMethod = ServerAuthMethod::importedKey(QStringLiteral("box-key"));
    fixture.servers->saveAll({box});
    fixture.dependencies.standardDefaults = DefaultsStore::inFile(fixture.standardPath());
    fixture.dependencies.standardDefaults->set(Preferences::welcomeTourSeenKey, true);
    const qint64 started = bench::monotonicNanoseconds();
    auto app = std::make_unique<PelicarteApplication>(
        std::make_shared<AppFeatures>(), std::make_shared<FixtureAppModels>(fixture.dependencies));
    if (mode == Mode::startOnly)
        measureStart(*app, server, box, started, figures);
    else
        measureApp(*app, server, box, figures, mode);
    app->quit();
    app.reset();
    server.runAsKeyUser(QStringLiteral("tmux kill-server; true"));
    if (mode == Mode::all)
        report(figures);
    else if (mode == Mode::typingOnly)
        typingReport(figures);
    else if (mode == Mode::catOnly)
        catRow(figures);
    else if (mode == Mode::openOnly)
        openReport(figures);
    else if (mode == Mode::startOnly)
        startReport(figures);
    return 0;
}
