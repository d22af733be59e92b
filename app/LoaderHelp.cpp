/*
 * Holds the loader's help as data and leaves the arranging of it to the shared zenvar::helpText,
 * so the terminal and the message box show the same words.
 */
#include "app/LoaderHelp.h"

namespace loader {

std::string helpText(zenvar::HelpLayout layout)
{
    // Built on the first call and kept for later ones; the layout stays outside it because it may
    // differ between calls.
    static const zenvar::ProgramHelp help{
        .usage = {"zenvar-loader [--interface NAME]", "zenvar-loader --help | --version"},
        .about = {"Opens the window of the ZenvarWiFi Firmware Loader, which reads the firmware version of the motor "
                  "controller behind a Zenvar WiFi adapter and programs new firmware into it, over UDP port 11880. "
                  "zenvar-flash does the same from a terminal or a script."},
        .options =
            {
                {"--interface NAME",
                 "talk to the adapter through this network interface only (wlan1, or \"Wi-Fi 2\" on Windows; or its "
                 "index), for a computer joined to more than one network; zenvar-flash scan lists them"},
                {"-h, --help", "show this help and exit"},
                {"--version", "show the program's version and exit"},
            },
    };
    return zenvar::helpText(help, layout);
}

}  // namespace loader
