// The process entry of tamso.exe: start the emulation layer, then the
// explorer with the arguments the run-time library parsed.

#include "emulation.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace {

// A standard handle the parent gave: a file, a pipe or a console.
bool handle_given(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A program without a console of its own, started from a command prompt,
// is given no standard output or error: its usage and start-up errors
// would go nowhere. Where the parent has a console, the streams it did not
// give go there; what it did give (a file, a pipe) is kept.
void write_to_parents_console() {
    bool output_given = handle_given(STD_OUTPUT_HANDLE), error_given = handle_given(STD_ERROR_HANDLE);
    if (output_given && error_given) return;
    // Refused when the process already shares the parent's console.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
    HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_BINARY);
    if (descriptor < 0) return;
    // The run-time library gave the streams without a handle no descriptor
    // at all, and will not reopen such a stream: each gets its usual one.
    if (!output_given && _dup2(descriptor, 1) == 0) stdout->_file = 1;
    if (!error_given && _dup2(descriptor, 2) == 0) stderr->_file = 2;
    _close(descriptor);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    write_to_parents_console();
    InitEmulation(instance);
    // The core's messages and usage lines leave byte for byte as written,
    // without the run-time's line-feed to CR LF translation.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return tamso_main(__argc, __argv);
}
