#pragma once

// Runs Ardivo from start to end and returns the process's exit status: 0 when the main window is
// closed, 1 after the Quit command.
int RunArdivo(int argc, char** argv);
