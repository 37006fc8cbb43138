// Stands in, under its file name, for a library whose leaks the suppressions let through: it calls
// its program back, as such a library runs the callbacks it is given, so the program's own frames
// sit above this library's in the stack of what they allocate.
namespace {

volatile int calls = 0;

} // namespace

extern "C" __attribute__((visibility("default"))) void pelicarte_call_back(void (*callback)()) {
    callback();
    // Not a tail call: this frame stays below the callback's.
    calls = calls + 1;
}
