#include "tools/testskin/TestSkin.h"

#include <cstdio>

// orvan-testskin FOLDER: writes the kit's test skin into FOLDER.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvan-testskin FOLDER\n");
        return 2;
    }
    if (!orvan::testskin::write(argv[1])) {
        std::fprintf(stderr, "orvan-testskin: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
