// libFuzzer entry for the terminal engine; fuzz/run.sh builds and runs it.
#include "TerminalFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrix::fuzz::playTerminalInput({data, size});
    return 0;
}
