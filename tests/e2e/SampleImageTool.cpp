// zenvar-sample-image FILE: writes the sample firmware image that `./dev demo` offers
// to the window, 65,536 bytes for device type 254.

#include "SampleImage.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: zenvar-sample-image FILE\n";
        return 2;
    }
    const std::vector<std::uint8_t> image = e2e::sampleImage();
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    file.close();
    if (!file) {
        std::cerr << "zenvar-sample-image: cannot write '" << argv[1] << "'\n";
        return 1;
    }
    return 0;
}
