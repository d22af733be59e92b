/*
 * Asks the C runtime about stderr's descriptor; any nonzero answer counts as yes.
 */
#include "Terminal.h"

#include <cstdio>
#include <io.h>

namespace flash {

bool standardErrorIsTerminal()
{
    return ::_isatty(::_fileno(stderr)) != 0;
}

}  // namespace flash
