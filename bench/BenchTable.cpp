/*
 * Reduces repeated measurements to single figures and prints them as an aligned Markdown table.
 * The number helpers turn results into cell text, and Table::print makes two passes over the rows,
 * first measuring the columns and then writing them.
 */
#include "BenchTable.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace bench {

double median(std::vector<double> values)
{
    if (values.empty())
        throw std::invalid_argument("median of nothing");
    std::sort(values.begin(), values.end());
    // For 4, 1, 3, 2 the sorted list is 1, 2, 3, 4 and middle is 2, giving (2 + 3) / 2 = 2.5.
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double minimum(const std::vector<double>& values)
{
    // The list must not be empty, since the end iterator cannot be dereferenced.
    return *std::min_element(values.begin(), values.end());
}

double maximum(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

namespace {

// Display width in characters: UTF-8 continuation bytes take no column.
std::size_t columns(const std::string& text)
{
    // "≤" takes three bytes, two of them continuation bytes, and so counts as one column.
    return std::size_t(std::count_if(text.begin(), text.end(),
                                     [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void Table::print(std::ostream& out) const
{
    // The header fixes the number of columns: shorter rows get blank cells, and surplus cells are
    // not printed.
    std::vector<std::size_t> widths(header_.size(), 3);
    auto measure = [&](const std::vector<std::string>& row) {
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], columns(row[i]));
    };
    measure(header_);
    for (const auto& row : rows_)
        measure(row);

    auto line = [&](const std::vector<std::string>& row) {
        out << '|';
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const std::string cell = i < row.size() ? row[i] : "";
            out << ' ' << cell << std::string(widths[i] - columns(cell), ' ') << " |";
        }
        out << '\n';
    };
    line(header_);
    out << '|';
    // Two more dashes cover the spaces around each cell.
    for (std::size_t width : widths)
        out << std::string(width + 2, '-') << '|';
    out << '\n';
    for (const auto& row : rows_)
        line(row);
}

}  // namespace bench
