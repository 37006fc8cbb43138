#pragma once

#include <QThread>

#include <chrono>

namespace pelicarte::testing {

class StandInPrompterService;

// The desktop's password prompter on the private session bus, which the keyring daemon asks to
// show "Unlock Login Keyring". It shows nothing: it counts each prompt and either leaves it
// unanswered or cancels it at once, as a user who dismisses it. It answers from a thread of its
// own, so a GUI thread stuck in a keyring call cannot hold its answers back; a prompt held longer
// than the hold limit is cancelled, so such a call ends (late) and the test fails rather than
// hangs. Needs the bus of a SecretServiceBus; cancels what it holds when it goes.
class StandInPrompter {
public:
    enum class Answer { hold, cancel };

    explicit StandInPrompter(Answer answer,
                             std::chrono::milliseconds holdLimit = std::chrono::seconds(15));
    ~StandInPrompter();
    StandInPrompter(const StandInPrompter&) = delete;
    StandInPrompter& operator=(const StandInPrompter&) = delete;

    // Prompts shown so far, and those of them still waiting for an answer.
    int prompts() const;
    int open() const;
    // Answers every open prompt with Cancel.
    void cancelOpen();

private:
    QThread m_thread;
    StandInPrompterService* m_service = nullptr;
};

} // namespace pelicarte::testing
