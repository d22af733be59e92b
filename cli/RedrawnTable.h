#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace flash {

// A table on a terminal, redrawn in place: each drawing goes back up over the rows
// of the one before, writes the notes that stay above the table from then on, and
// then the rows, each line cleared first.
class RedrawnTable {
public:
    // The text of the next drawing.
    std::string draw(const std::vector<std::string>& rows, const std::vector<std::string>& notesAbove = {});

    // Something else was written below the table: the next drawing starts beneath it.
    void interrupted() { rowsDrawn_ = 0; }

private:
    std::size_t rowsDrawn_ = 0;
};

}  // namespace flash
