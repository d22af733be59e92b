/*
 * Asks about the descriptor itself, so redirecting standard error to a file gives false.
 */
#include "Terminal.h"

#include <unistd.h>

namespace flash {

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace flash
