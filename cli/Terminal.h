#pragma once

namespace flash {

// Whether standard error goes to a terminal (a console window on Windows), where the
// progress line can be redrawn in place.
bool standardErrorIsTerminal();

}  // namespace flash
