/*
 * Parses a window program's arguments with CLI11 and yields an exit status, or nothing when the
 * program is to go on. read() has to run first: opensWindow() and answer() look only at the flag
 * counts that its parse leaves behind. Refusals of every kind end in refuse(), so they share one
 * form and one status.
 */
#include "options/WindowCommandLine.h"

#include "ProductVersion.h"
#include "options/ParseArguments.h"

#include <algorithm>

namespace zenvar {
namespace {

// The word that gives a second option: the one after the first option and its value
// when they are two words, or the first word itself when it gives two flags at once (-hh).
std::string secondOptionWord(const CLI::App& app, const std::vector<std::string>& arguments)
{
    const std::string& first = arguments.front();
    const CLI::Option* option = app.get_option_no_throw(first);
    // The value is a word of its own only when the option needs one and the word holds no '='. For
    // an option that takes a value, "--x v --version" gives index 2, while "--x=v --version" gives
    // index 1.
    const bool valueFollows = option != nullptr && option->get_expected_min() > 0 && first.find('=') == std::string::npos;
    const std::size_t second = valueFollows ? 2 : 1;
    return second < arguments.size() ? arguments[second] : first;
}

}  // namespace

WindowCommandLine::WindowCommandLine(std::string program, std::string takes)
    : program_(std::move(program)), takes_(std::move(takes)), app_(program_)
{
    app_.set_help_flag();  // the program's help is its own text
    // Unknown words are collected instead of thrown, so that read() can name the first of them
    // from remaining().
    app_.allow_extras();
    help_ = app_.add_flag("-h,--help")->disable_flag_override();
    version_ = app_.add_flag("--version")->disable_flag_override();
}

std::optional<int> WindowCommandLine::read(const std::vector<std::string>& arguments, std::ostream& err)
{
    // The code below takes the first word for granted, so an empty list has to leave here.
    if (arguments.empty())
        return std::nullopt;
    std::optional<std::string> unexpected;
    try {
        parseArguments(app_, arguments);
        if (!app_.remaining().empty())
            unexpected = app_.remaining().front();
        else if (app_.parse_order().size() > 1)
            unexpected = secondOptionWord(app_, arguments);
    } catch (const EmptyOptionValue& error) {
        return refuse(err, error.what());
    } catch (const CLI::ParseError&) {
        // A flag given a value, as --version=2.
        const auto odd = std::find_if(arguments.begin(), arguments.end(), [](const std::string& argument) {
            // These three are right as they stand, so "--help --version=2" blames "--version=2".
            // When no other word is found, the first one is named.
            return argument != "-h" && argument != "--help" && argument != "--version";
        });
        unexpected = odd != arguments.end() ? *odd : arguments.front();
    }
    if (unexpected)
        return refuseArgument(err, *unexpected);
    return std::nullopt;
}

bool WindowCommandLine::opensWindow() const
{
    return help_->count() == 0 && version_->count() == 0;
}

std::optional<int> WindowCommandLine::answer(std::ostream& out, const std::string& help) const
{
    if (opensWindow())
        return std::nullopt;
    out << (help_->count() > 0 ? help : productVersionLine(program_));
    return kSuccess;
}

int WindowCommandLine::refuse(std::ostream& err, const std::string& text) const
{
    err << program_ << ": " << text << "\nTry '" << program_ << " --help'.\n";
    return kBadUsage;
}

int WindowCommandLine::refuseArgument(std::ostream& err, const std::string& argument) const
{
    return refuse(err, "unexpected argument '" + argument + "': " + takes_);
}

}  // namespace zenvar
