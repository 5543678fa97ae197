/*
 * Program entry: passes the command line to tamso_main and returns its result as exit status.
 */
#include "frontend/startup.h"

int main(int argc, char** argv) { return tamso_main(argc, argv); }
