// Network and mount namespaces are Linux's. The tests that need them are left out
// of the Windows run (tests/windows/CMakeLists.txt); these stand-ins only let the
// files that hold such tests link, and say why they cannot run.

#include "support/TestSupport.h"

#include <stdexcept>

namespace {

[[noreturn]] void unavailable()
{
    throw std::logic_error("Linux namespaces are not available on Windows");
}

}  // namespace

std::string runIsolated(int, const std::function<std::string()>&)
{
    unavailable();
}

std::string runWithoutNetwork(const std::function<std::string()>&)
{
    unavailable();
}

std::string makeFolderReadOnly(const std::filesystem::path&)
{
    unavailable();
}
