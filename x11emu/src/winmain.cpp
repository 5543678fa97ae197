// The process entry of tamso.exe: start the emulation layer, then the
// explorer with the arguments the run-time library parsed.

#include "emulation.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    InitEmulation(instance);
    // The core's messages and usage lines leave byte for byte as written,
    // without the run-time's line-feed to CR LF translation.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return tamso_main(__argc, __argv);
}
