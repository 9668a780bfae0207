#include "application.h"

int main(int argc, char** argv) {
    return RunArdivo(argc, argv);
}
