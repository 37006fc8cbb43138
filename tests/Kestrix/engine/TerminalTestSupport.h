/*
 * Gives terminal tests a host that records what the engine reports, a clock moved by hand, and
 * helpers that turn terminal state into text to compare. A test feeds input to a Terminal;
 * callbacks land in the vectors of RecordingDelegate, from which replies() joins the sent bytes,
 * while screen() reads the rows back through ScreenSnapshot. ManualScheduler holds delayed tasks
 * until advance() is called, so no test has to wait for real time. Nothing here takes a lock.
 */
#pragma once

#include "Kestrix/engine/ScreenSnapshot.h"
#include "Kestrix/engine/Terminal.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrix::test {

// A host that keeps everything the terminal sends or reports.
class RecordingDelegate : public TerminalDelegate {
public:
    using TerminalDelegate::send;
    // One entry per call, so a test can still see how the output was divided.
    void send(Terminal&, Bytes data) override { sent.emplace_back(data.begin(), data.end()); }
    // The base version still runs after the event is recorded, so recording adds to its handling
    // and doesn't replace it.
    void send(Terminal& source, const TerminalOutboundEvent& outbound) override {
        events.push_back(outbound);
        TerminalDelegate::send(source, outbound);
    }
    void setTerminalTitle(Terminal&, const std::string& title) override {
        titles.push_back(title);
        calls.push_back("title " + title);
    }
    void setTerminalIconTitle(Terminal&, const std::string& title) override {
        calls.push_back("icon " + title);
    }
    void bell(Terminal&) override { ++bells; }
    void showCursor(Terminal&) override { calls.emplace_back("showCursor"); }
    void bufferActivated(Terminal&) override { calls.emplace_back("bufferActivated"); }
    void mouseModeChanged(Terminal&) override { calls.emplace_back("mouseModeChanged"); }
    void colorChanged(Terminal&, std::optional<int> index) override {
        calls.push_back("colorChanged " + (index ? std::to_string(*index) : "all"));
    }
    void sizeChanged(Terminal& source) override {
        calls.push_back("sizeChanged " + std::to_string(source.cols()));
    }
    void synchronizedOutputChanged(Terminal&, bool active) override {
        calls.push_back(std::string("sync ") + (active ? "on" : "off"));
    }
    void cursorStyleChanged(Terminal& source, CursorStyle style) override {
        // The options still hold the old style during the call.
        calls.push_back("cursorStyle " + std::to_string(static_cast<int>(style)) + " from " +
                        std::to_string(static_cast<int>(source.options().cursorStyle)));
    }
    std::optional<std::vector<uint8_t>> windowCommand(Terminal&,
                                                      const WindowManipulationCommand& c) override {
        commands.push_back(c);
        // The same preset answer goes to whatever command arrives; it is nullopt until a test sets
        // it.
        return windowAnswer;
    }
    std::optional<std::pair<int, int>> cellSizeInPixels(Terminal&) override { return cellSize; }
    bool isProcessTrusted(Terminal&) override { return trusted; }
    void progressReport(Terminal&, const ProgressReport& report) override {
        reports.push_back(report);
    }

    std::vector<std::string> sent;
    std::vector<TerminalOutboundEvent> events;
    std::vector<std::string> titles;
    std::vector<ProgressReport> reports;
    // Delegate notifications in order, as short texts.
    std::vector<std::string> calls;
    std::vector<WindowManipulationCommand> commands;
    std::optional<std::vector<uint8_t>> windowAnswer;
    std::optional<std::pair<int, int>> cellSize;
    bool trusted = true;
    int bells = 0;
};

// A scheduler the test advances by hand.
class ManualScheduler : public TaskScheduler {
public:
    // Stores an absolute due time: at now = 100 ms, a delay of 50 ms is due at 150 ms. Ids start
    // at 1.
    TaskId schedule(std::chrono::milliseconds delay, std::function<void()> task) override {
        tasks[++lastId] = {now + delay, std::move(task)};
        return lastId;
    }
    // Erasing an id that has already run or was never given does nothing.
    void cancel(TaskId id) override { tasks.erase(id); }
    // Runs every task due by the new time, in order of their due times.
    void advance(std::chrono::milliseconds by) {
        // The clock jumps before tasks run. In advance(100 ms) from zero, a task due at 10 ms that
        // schedules another with a 20 ms delay makes it due at 120 ms, not 30 ms.
        now += by;
        for (;;) {
            auto due = tasks.end();
            for (auto it = tasks.begin(); it != tasks.end(); ++it) {
                // The strict comparison keeps the first match, and the map iterates by id, so
                // tasks with equal due times run in the order they were scheduled.
                if (it->second.first <= now &&
                    (due == tasks.end() || it->second.first < due->second.first)) {
                    due = it;
                }
            }
            if (due == tasks.end()) {
                return;
            }
            // Moved out and erased before the call, because the task may itself schedule or
            // cancel. The search then restarts, so no iterator is held across the call.
            const std::function<void()> task = std::move(due->second.second);
            tasks.erase(due);
            task();
        }
    }

    std::chrono::milliseconds now{0};
    TaskId lastId = 0;
    std::map<TaskId, std::pair<std::chrono::milliseconds, std::function<void()>>> tasks;
};

inline TerminalOptions smallOptions(int cols, int rows) {
    TerminalOptions options;
    options.cols = cols;
    options.rows = rows;
    return options;
}

// The screen rows joined with "|" and trailing empty rows dropped, for compact expectations.
inline std::string screen(Terminal& terminal) {
    std::vector<std::string> rows = ScreenSnapshot::rows(terminal);
    // Only rows at the end go: "ab", "", "cd", "" gives "ab||cd".
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        text += (i == 0 ? "" : "|") + rows[i];
    }
    return text;
}

// Joins without a separator; use sent where the division into calls matters.
inline std::string replies(const RecordingDelegate& delegate) {
    std::string text;
    for (const std::string& bytes : delegate.sent) {
        text += bytes;
    }
    return text;
}

// Sets an environment variable (or with no value removes it) for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // The old value is copied because setenv may invalidate the pointer from getenv. An empty
        // optional means the variable was unset, which differs from set but empty.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnvironment() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

// Runs a shell command and returns what it wrote to standard output.
inline std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    // A pipe that fails to open gives the same empty string as a command without output.
    if (pipe == nullptr) {
        return output;
    }
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, got);
    }
    pclose(pipe);
    return output;
}

// What a fresh terminal of the given size answers to the input.
inline std::string replyTo(const std::string& input,
                           const TerminalOptions& options = smallOptions(80, 24)) {
    // Declared before the terminal, so it is destroyed after the terminal that points to it.
    RecordingDelegate host;
    Terminal terminal(&host, options);
    terminal.feed(input);
    return replies(host);
}

// Sends the terminal's log lines to a list, with the log switched on.
inline void captureLog(Terminal& terminal, std::vector<std::string>& lines) {
    terminal.silentLog = false;
    // The list is captured by reference and must live as long as this sink can be called.
    terminal.logSink = [&lines](std::string_view line) { lines.emplace_back(line); };
}

} // namespace kestrix::test
