// neighbour-lookup INTERFACE ADDRESS...: for each pair, the hardware address the
// system's neighbour table holds for ADDRESS on INTERFACE, as the line asks for it,
// or "unknown", a line each. The end-to-end tests run it under Wine inside a private
// network, to see what Wine's GetIpNetTable2 gives there.

#include "net/HardwareAddress.h"
#include "net/HostLookup.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 == 0) {
        std::cerr << "usage: neighbour-lookup INTERFACE ADDRESS [INTERFACE ADDRESS...]\n";
        return 2;
    }
    try {
        for (int pair = 1; pair < argc; pair += 2) {
            const std::optional<std::uint32_t> address = net::lookUpIPv4(argv[pair + 1]);
            if (!address) {
                std::cerr << "neighbour-lookup: no IPv4 address " << argv[pair + 1] << "\n";
                return 2;
            }
            std::cout << net::hardwareAddressOf(*address, argv[pair]).value_or("unknown") << std::endl;
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "neighbour-lookup: " << error.what() << "\n";
        return 2;
    }
}
