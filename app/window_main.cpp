#include "application.h"

// The windows, started by `ardivo` (main.cpp) once it has seen that the command line asks for them.
int main(int argc, char** argv) {
    return RunArdivo(argc, argv);
}
