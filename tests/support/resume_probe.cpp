// A stand-in for Movara in the upgrade tests: takes Movara's first step (an interrupted
// install goes back to the helper), then says which version it is by writing its first
// argument to the FIFO its second names.

#include "update/update_resume.h"

#include <cstdio>

int main(int argc, char** argv) {
    movara::resume_interrupted_update();
    if (argc < 3) {
        return 2;
    }
    std::FILE* fifo = std::fopen(argv[2], "w");
    if (fifo == nullptr) {
        return 1;
    }
    std::fprintf(fifo, "%s\n", argv[1]);
    return std::fclose(fifo) == 0 ? 0 : 1;
}
