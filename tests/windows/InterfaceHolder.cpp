// interface-holder NAME PROGRAM: takes the lock of the interface NAME as PROGRAM,
// says "held" on a line of its own, and holds it until its standard input ends.
// InterfaceLockWin32Test runs it as the other process.

#include "net/InterfaceLock.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: interface-holder NAME PROGRAM\n";
        return 2;
    }
    try {
        const net::InterfaceLock held(argv[1], argv[2]);
        std::cout << "held" << std::endl;
        for (std::string line; std::getline(std::cin, line);) {
        }
        return 0;
    } catch (const std::exception& error) {
        std::cout << error.what() << std::endl;
        return 1;
    }
}
