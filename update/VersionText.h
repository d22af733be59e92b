#pragma once

#include <string>

namespace zenvar {

// The eight-character version text "ab.cd.ef" from payload bytes 1 to 6 of the
// firmware reply, as UTF-8. Each byte shows as one character: bytes of 0x80 and
// above as their Latin-1 characters, a byte of 0 as a space so that the rest of the
// text still shows.
std::string versionText(const char* payload);

}  // namespace zenvar
