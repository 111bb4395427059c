/* The least that writing the tag file can cost (bench/floor.h). */
#include "floor.h"

int main(void)
{
    char line[64];
    const size_t length = composeFloorLine(line);
    return writeFloorTagFile(line, length);
}
