#pragma once

#include <ostream>
#include <string>
#include <vector>

// Small helpers shared by the benchmark programs: robust statistics over repeated
// runs and a Markdown table, so every figure is printed with its target beside it.
namespace bench {

// Middle value; the mean of the two middle values for an even count.
double median(std::vector<double> values);
double minimum(const std::vector<double>& values);
double maximum(const std::vector<double>& values);

// Fixed-point text with the given number of decimals.
std::string fixed(double value, int decimals);

// A Markdown table whose columns are padded to line up on a terminal as well.
class Table {
public:
    explicit Table(std::vector<std::string> header) : header_(std::move(header)) {}
    void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    void print(std::ostream& out) const;

private:
    std::vector<std::string> header_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace bench
