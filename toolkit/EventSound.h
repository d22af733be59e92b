#pragma once

namespace tk {

// The desktop's event sounds a program asks for: a piece of work done, or failed.
// Each binding plays the system's own sound for it, or records the request.
enum class EventSound { Done, Failed };

}  // namespace tk
