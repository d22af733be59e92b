#include "RedrawnTable.h"

namespace flash {

std::string RedrawnTable::draw(const std::vector<std::string>& rows, const std::vector<std::string>& notesAbove)
{
    std::string text;
    if (rowsDrawn_ > 0)
        text += "\x1b[" + std::to_string(rowsDrawn_) + "A";  // back to the table's first line
    for (const std::vector<std::string>* lines : {&notesAbove, &rows}) {
        for (const std::string& line : *lines)
            text += "\r\x1b[2K" + line + "\n";
    }
    rowsDrawn_ = rows.size();
    return text;
}

}  // namespace flash
