#pragma once

#include "support/ScriptedLink.h"

#include <cstdio>
#include <cstdlib>

// A broken expectation is a finding: say which one and abort, so that libFuzzer
// keeps the input that caused it.
#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: expectation failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

// The targets keep their session or window for the whole process, as a window stays
// open between clicks: each holds a 256-KiB image buffer that costs more to make than
// a run takes. A run starts from an empty record of the link and an adapter that has
// received nothing; nothing else an earlier run left may change what the protocol does.
inline void startRun(ScriptedLink& link)
{
    link.events.clear();
    link.written.clear();
    link.adapter.clear();
}
