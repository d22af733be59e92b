// zenvar-flash: the loader on the command line.

#include "DatabaseCommands.h"
#include "ExitStatus.h"
#include "FlashCommandLine.h"
#include "FlashRun.h"
#include "Interrupt.h"
#include "LineCommand.h"
#include "RunRecord.h"
#include "Output.h"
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

// Parses the arguments, answers the commands that need no interface, then checks and locks the
// interfaces, opens the trace and hands over to the line command, the several-target run or the
// single run. Each step that refuses returns its own exit status before anything later has begun.
int main(int argc, char** argv)
{
    const zenvar::Utf8Console console;  // paths in messages are UTF-8
    flash::installInterruptHandler();
    flash::CommandLine commandLine;
    try {
        commandLine = flash::parseCommandLine(zenvar::programArguments(argc, argv));
    } catch (const flash::UsageError& error) {
        std::cerr << "zenvar-flash: " << error.what() << "\nTry 'zenvar-flash --help'.\n";
        return flash::kBadUsage;
    }
    const flash::RunRequest& run = commandLine.run;
    commandLine.output.terminal = flash::standardErrorIsTerminal();
    // Built only after the terminal flag is set, since the commands read their output choice from
    // here.
    const flash::Output output{std::cout, std::cerr, commandLine.output};
    switch (commandLine.command) {
    case flash::Command::Help: std::cout << flash::helpText(); return flash::kSuccess;
    case flash::Command::ShowVersion: std::cout << flash::versionLine(); return flash::kSuccess;
    case flash::Command::Records: flash::listRecords(output.choice, std::cout); return flash::kSuccess;
    case flash::Command::InitDatabase: return flash::runInitDatabase(commandLine.database, output.choice, std::cout, std::cerr);
    case flash::Command::History: return flash::runHistory(commandLine.database, output.choice, std::cout, std::cerr);
    // The remaining commands go on to the interface check, the locks and the trace.
    default: break;
    }
    if (const auto problem = flash::interfaceProblem(run.interfaces)) {
        std::cerr << "zenvar-flash: " << *problem << "\nTry 'zenvar-flash --help'.\n";
        return flash::kBadUsage;
    }

    // Another of our programs talking through one of these interfaces would run its
    // transfer into the same controller.
    std::vector<net::InterfaceLock> held;
    // The locks go into a vector declared outside this block, so they last until main returns and
    // cover whichever run follows.
    try {
        held = flash::holdInterfaces(commandLine);
    } catch (const std::runtime_error& refused) {
        std::cerr << "zenvar-flash: " << refused.what() << "\n";
        return flash::kSystemError;
    }

    // Declared at this level because trace may point to it for the rest of main.
    std::ofstream traceFile;
    std::ostream* trace = nullptr;
    // "-" traces to standard error, an empty path leaves trace null, and anything else names a
    // file whose earlier content is overwritten.
    if (run.tracePath == "-") {
        trace = &std::cerr;
    } else if (!run.tracePath.empty()) {
        traceFile.open(zenvar::argumentPath(run.tracePath), std::ios::trunc);
        if (!traceFile) {
            std::cerr << "zenvar-flash: cannot write the trace to '" << run.tracePath << "': " << std::strerror(errno)
                      << "\n";
            return flash::kSystemError;
        }
        trace = &traceFile;
    }

    if (commandLine.command == flash::Command::Line)
        return flash::runLine(run, commandLine.line, output);
    if (flash::runsSeveralTargets(commandLine))
        return flash::runSeveralTargets(commandLine, output, trace);
    zenvar::TCOMPort link;
    // Without a named interface the link keeps its default InterfaceName, and the record below is
    // started under that same name.
    if (!run.interfaces.empty())
        link.InterfaceName = run.interfaces.front();
    // Owned here and lent to runCommand as a plain pointer, so it outlives the run.
    const auto record = flash::startRecord(run, link.InterfaceName, flash::warnOnce(std::cerr));
    return flash::runCommand(run, link, output, {trace, record.get()});
}
