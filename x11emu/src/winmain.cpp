// The process entry of tamso.exe: start the emulation layer, then the
// explorer with the arguments the run-time library parsed.

#include "emulation.h"

#include <cstdlib>

#include "frontend/startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    InitEmulation(instance);
    return tamso_main(__argc, __argv);
}
