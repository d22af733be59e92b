#pragma once

#include <memory>

namespace zenvar {

// While it lives, what the program prints through std::cout and std::cerr reaches a
// Windows console as the text it is. The bytes are UTF-8, and a console reads bytes
// in its code page (437, 850, ...), which shows "PrÃ¼fung" for "Prüfung"; written to
// the console as UTF-16 instead, they show as they are, whatever the code page, which
// stays as it was. A file or a pipe gets the UTF-8 bytes. Nothing to do elsewhere.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    struct Streams;
    std::unique_ptr<Streams> streams_;
};

}  // namespace zenvar
