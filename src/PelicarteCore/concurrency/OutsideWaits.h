#pragma once

namespace pelicarte {

// Coroutines suspended until another thread delivers their result (a job of an SSH session's
// worker), counted so that the end of the process can wait for them to resume: a frame left
// suspended there is never freed.
class OutsideWaits {
public:
    // Counts one such wait while it lives; kept in the waiting coroutine's frame.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    static int count();
};

} // namespace pelicarte
