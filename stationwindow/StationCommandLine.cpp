#include "stationwindow/StationCommandLine.h"

#include "options/WindowCommandLine.h"

namespace stationwindow {

std::optional<int> answerCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                                     std::ostream& err, zenvar::HelpLayout helpLayout)
{
    zenvar::WindowCommandLine commandLine("zenvar-station", "the window takes no arguments");
    // A refusal ends the call here with its status, before anything goes to out.
    if (auto refused = commandLine.read(arguments, err))
        return refused;
    // The help text is built on each call that gets here, whether or not it is asked for. An empty
    // result means the window may open.
    return commandLine.answer(out, helpText(helpLayout));
}

std::string helpText(zenvar::HelpLayout layout)
{
    static const zenvar::ProgramHelp help{
        .usage = {"zenvar-station", "zenvar-station --help | --version"},
        .about =
            {
                "Opens the window of the Zenvar Flashing Station: the production line in a window, for the operators "
                "of a bench that flashes many units at once. Each place is a network interface of this computer "
                "joined to the WiFi network of the Zenvar WiFi adapter of the unit that stands there. Every unit "
                "powered on at a place is flashed with the chosen firmware, known by its hardware (MAC) address so "
                "that no unit is flashed twice, and logged. zenvar-flash line does the same from a terminal.",
                "The log, one row per unit, goes by default to line-YYYY-MM-DD.csv (the day the line starts, by the "
                "computer's clock) in the record folder, and every update leaves a record there too: $XDG_STATE_HOME/zenvar-loader "
                "(~/.local/state/zenvar-loader when unset) on Linux, %LOCALAPPDATA%\\zenvar-loader on Windows. The "
                "window names the log file before a line starts, and takes another.",
            },
        .options =
            {
                {"-h, --help", "show this help and exit"},
                {"--version", "show the program's version and exit"},
            },
    };
    return zenvar::helpText(help, layout);
}

}  // namespace stationwindow
