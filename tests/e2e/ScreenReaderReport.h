#pragma once

// What screen_reader.py heard of a window: its report read back line by line, the
// objects it read, and the window read again on request.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

// One accessible object as the reader read it.
struct Heard {
    std::string role, name, text, labelFor, value;
    bool hidden = false;  // in the tree, though not visible
    bool operator==(const Heard&) const = default;
    friend void PrintTo(const Heard& h, std::ostream* out)
    {
        *out << h.role << " \"" << h.name << "\" text \"" << h.text << "\"";
        if (!h.labelFor.empty())
            *out << " label for a " << h.labelFor;
        if (!h.value.empty())
            *out << " value " << h.value;
        if (h.hidden)
            *out << " hidden";
    }
};

using ReportLine = std::vector<std::string>;

class ScreenReaderReport {
public:
    explicit ScreenReaderReport(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }
    std::string text() const;
    // Every line so far, split into its fields.
    std::vector<ReportLine> lines() const;
    // Waits until the report holds a line that until accepts; that line, or nothing.
    std::optional<ReportLine> waitForLine(const std::function<bool(const ReportLine&)>& until,
                                          std::chrono::milliseconds deadline) const;

    // The window as first read, fillers left out.
    std::vector<Heard> objects() const;
    // Has the reader read the window as it stands now: every object a screen reader
    // meets in its tree, fillers left out. A hidden control that stays in the tree is
    // there too, as a screen reader that walks the tree meets it.
    std::vector<Heard> readAgain(std::chrono::milliseconds deadline = std::chrono::seconds(30)) const;
    // Has the reader set the text of the object of that role and name as a screen
    // reader's "set text" does (AT-SPI EditableText), and waits until it has.
    void setText(const std::string& role, const std::string& name, const std::string& text,
                 std::chrono::milliseconds deadline = std::chrono::seconds(30)) const;

private:
    std::filesystem::path path_;
};

// A line that tells the status line's text was replaced by text, as screen readers
// hear a status line speak.
std::function<bool(const ReportLine&)> announced(const std::string& text);

}  // namespace e2e
