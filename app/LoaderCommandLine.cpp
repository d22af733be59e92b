#include "app/LoaderCommandLine.h"

#include "net/NetworkInterface.h"
#include "options/WindowCommandLine.h"

namespace loader {

std::optional<int> answerCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                                     std::ostream& err, std::string& interfaceName, zenvar::HelpLayout helpLayout)
{
    zenvar::WindowCommandLine commandLine("zenvar-loader", "the window takes only --interface NAME");
    std::string chosen;
    CLI::Option* networkInterface = commandLine.options().add_option("--interface", chosen);
    if (auto refused = commandLine.read(arguments, err))
        return refused;
    // An absent option also leaves chosen empty; the count tells the two apart.
    if (networkInterface->count() > 0 && chosen.empty())
        return commandLine.refuseArgument(err, "--interface");  // it needs a name
    if (!commandLine.opensWindow())
        return commandLine.answer(out, helpText(helpLayout));
    if (networkInterface->count() > 0) {
        try {
            net::findInterface(chosen);
        } catch (const net::InterfaceError& error) {
            return commandLine.refuse(err, error.what());
        }
        // Written only after the lookup succeeded, so a refused name never reaches the caller.
        interfaceName = chosen;
    }
    return std::nullopt;
}

std::function<net::InterfaceLock()> interfaceHold(const std::string& interfaceName)
{
    if (interfaceName.empty())
        return {};
    // Found again each time: its index, which the lock follows as its name, may have changed.
    return [interfaceName] { return net::lockInterfaceNamed(interfaceName, "zenvar-loader"); };
}

}  // namespace loader
