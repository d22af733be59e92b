#include "options/Utf8Console.h"

namespace zenvar {

// Terminals take the bytes as they come; the locale says how they are shown.
struct Utf8Console::Streams {};

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

}  // namespace zenvar
