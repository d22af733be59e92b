// zenvar-flash: the loader on the command line.

#include "DatabaseCommands.h"
#include "ExitStatus.h"
#include "FlashCommandLine.h"
#include "FlashRun.h"
#include "Interrupt.h"
#include "LineCommand.h"
#include "RunRecord.h"
#include "TargetsCommand.h"
#include "Terminal.h"
#include "link/ComPort.h"
#include "options/ProgramArguments.h"
#include "options/Utf8Console.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const zenvar::Utf8Console console;  // paths in messages are UTF-8
    flash::installInterruptHandler();
    flash::FlashOptions options;
    try {
        options = flash::parseCommandLine(zenvar::programArguments(argc, argv));
    } catch (const flash::UsageError& error) {
        std::cerr << "zenvar-flash: " << error.what() << "\nTry 'zenvar-flash --help'.\n";
        return flash::kBadUsage;
    }
    if (options.command == flash::Command::Help) {
        std::cout << flash::helpText();
        return flash::kSuccess;
    }
    if (options.command == flash::Command::ShowVersion) {
        std::cout << flash::versionLine();
        return flash::kSuccess;
    }
    if (options.command == flash::Command::Records) {
        flash::listRecords(options, std::cout);
        return flash::kSuccess;
    }
    if (options.command == flash::Command::InitDatabase)
        return flash::runInitDatabase(options, std::cout, std::cerr);
    if (options.command == flash::Command::History)
        return flash::runHistory(options, std::cout, std::cerr);
    if (const auto problem = flash::interfaceProblem(options)) {
        std::cerr << "zenvar-flash: " << *problem << "\nTry 'zenvar-flash --help'.\n";
        return flash::kBadUsage;
    }

    // Another of our programs talking through one of these interfaces would run its
    // transfer into the same controller.
    std::vector<net::InterfaceLock> held;
    try {
        held = flash::holdInterfaces(options);
    } catch (const std::runtime_error& refused) {
        std::cerr << "zenvar-flash: " << refused.what() << "\n";
        return flash::kSystemError;
    }

    std::ofstream traceFile;
    std::ostream* trace = nullptr;
    if (options.tracePath == "-") {
        trace = &std::cerr;
    } else if (!options.tracePath.empty()) {
        traceFile.open(zenvar::argumentPath(options.tracePath), std::ios::trunc);
        if (!traceFile) {
            std::cerr << "zenvar-flash: cannot write the trace to '" << options.tracePath << "': " << std::strerror(errno)
                      << "\n";
            return flash::kSystemError;
        }
        trace = &traceFile;
    }

    if (options.command == flash::Command::Line)
        return flash::runLine(options, {std::cout, std::cerr, flash::standardErrorIsTerminal()});
    if (flash::runsSeveralTargets(options))
        return flash::runSeveralTargets(options, {std::cout, std::cerr, flash::standardErrorIsTerminal(), trace});
    zenvar::TCOMPort link;
    if (!options.interfaces.empty())
        link.InterfaceName = options.interfaces.front();
    const auto record = flash::startRecord(options, link.InterfaceName, flash::warnOnce(std::cerr));
    const flash::Streams streams{std::cout, std::cerr, flash::standardErrorIsTerminal(), trace, record.get()};
    return flash::runCommand(options, link, streams);
}
