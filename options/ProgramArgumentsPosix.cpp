/*
 * Copies the words after argv[0], their bytes unchanged.
 */
#include "options/ProgramArguments.h"

namespace zenvar {

std::vector<std::string> programArguments(int argc, char** argv)
{
    return {argv + 1, argv + argc};
}

}  // namespace zenvar
