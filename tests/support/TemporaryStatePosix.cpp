/*
 * Redirects the state folder through the environment, replacing a value already set.
 */
#include "support/TemporaryState.h"

#include <cstdlib>

void pointStateFolderAt(const std::filesystem::path& folder)
{
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
}
