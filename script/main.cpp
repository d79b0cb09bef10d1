// korvascript, the script interpreter.
#include "program.h"

int main(int argc, char** argv) {
    return korva::script::ProgramMain(argc, argv);
}
