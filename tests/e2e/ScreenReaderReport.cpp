/*
 * Reads a tab-separated report that another process writes, and sends that process requests
 * through files beside it. Each query reads the report afresh and splits it into lines of fixed
 * width, which are then searched for a match or turned into Heard objects. Requests work by
 * handshake: a file is created here, and its disappearance is the sign that it was handled. Waits
 * poll until a deadline; a missed line gives nullopt, a missed request throws.
 */
#include "ScreenReaderReport.h"

#include "E2eSupport.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

constexpr std::size_t kFields = 7;  // the object lines have the most

ReportLine fields(const std::string& line)
{
    ReportLine found;
    std::istringstream each(line);
    for (std::string field; std::getline(each, field, '\t');)
        found.push_back(field);
    // Pads "ready" to seven fields, so callers may index up to line[6] without a size check;
    // fields past the seventh are dropped.
    found.resize(kFields);  // trailing empty fields
    return found;
}

std::vector<ReportLine> linesOf(const std::string& text)
{
    std::vector<ReportLine> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(fields(line));
    return lines;
}

std::vector<Heard> objectsIn(const std::vector<ReportLine>& lines)
{
    std::vector<Heard> objects;
    for (const auto& line : lines) {
        if (line[0] != "object" || line[1] == "filler")
            continue;
        objects.push_back({line[1], line[2], line[3], line[4], line[5], line[6] == "hidden"});
    }
    return objects;
}

}  // namespace

std::string ScreenReaderReport::text() const
{
    return readText(path_);
}

std::vector<ReportLine> ScreenReaderReport::lines() const
{
    return linesOf(text());
}

// Searches from the top on each pass, so a line written before the call matches too. The report is
// read at least once, even with a zero deadline.
std::optional<ReportLine> ScreenReaderReport::waitForLine(const std::function<bool(const ReportLine&)>& until,
                                                          std::chrono::milliseconds deadline) const
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    do {
        for (const auto& line : lines()) {
            if (until(line))
                return line;
        }
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

std::vector<Heard> ScreenReaderReport::objects() const
{
    return objectsIn(lines());
}

std::vector<Heard> ScreenReaderReport::readAgain(std::chrono::milliseconds deadline) const
{
    const std::filesystem::path ask = path_.string() + ".ask";
    const std::filesystem::path tree = path_.string() + ".tree";
    // A tree left from an earlier request would end the wait below too soon, so it goes before the
    // request is made.
    std::filesystem::remove(tree);
    std::ofstream{ask};
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::filesystem::exists(ask) || !std::filesystem::exists(tree)) {
        if (std::chrono::steady_clock::now() > end)
            throw std::runtime_error("the screen reader did not read the window again:\n" + text());
        std::this_thread::sleep_for(50ms);
    }
    return objectsIn(linesOf(readText(tree)));
}

void ScreenReaderReport::setText(const std::string& role, const std::string& name, const std::string& text,
                                 std::chrono::milliseconds deadline) const
{
    const std::filesystem::path request = path_.string() + ".set";
    const std::filesystem::path failed = path_.string() + ".set.failed";
    // An old failure file would be taken for this request's result.
    std::filesystem::remove(failed);
    {
        // Written under another name, closed by the end of this block, then renamed, so the
        // request never appears half written.
        std::ofstream part(request.string() + ".part");
        part << role << '\t' << name << '\t' << text;
    }
    std::filesystem::rename(request.string() + ".part", request);
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::filesystem::exists(request)) {
        if (std::chrono::steady_clock::now() > end)
            throw std::runtime_error("the screen reader did not set the text:\n" + this->text());
        std::this_thread::sleep_for(50ms);
    }
    // Meaningful only once the request is gone.
    if (std::filesystem::exists(failed))
        throw std::runtime_error("the screen reader could not set the text: " + readText(failed));
}

std::function<bool(const ReportLine&)> announced(const std::string& text)
{
    return [text](const ReportLine& line) {
        return line[0] == "event" && line[1] == "object:text-changed:insert" && line[2] == "status bar" &&
               line[3] == text;
    };
}

}  // namespace e2e
