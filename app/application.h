#pragma once

// Runs Ardivo from start to end and returns the process's exit status: 0 when the main window is
// closed, 1 after the Quit command. `--help` and `--version` print their text and return 0 with no
// window, or 1 when it could not all be written; a command line it refuses is explained on the
// error stream and returns 2.
int RunArdivo(int argc, char** argv);
