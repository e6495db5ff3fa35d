#include "cli/CHelpFormatter.h"

#include <sstream>
#include <vector>

namespace {

// Narrower than this, a hanging description would get too few columns: it
// then goes on four columns in from the line's start.
constexpr int MIN_DESCRIPTION_COLUMNS = 24;
constexpr int FALLBACK_HANG = 4;
// Entries stand two columns in; a line further in carries on a description.
constexpr std::size_t ENTRY_INDENT_MAX = 8;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            if (start < text.size())
                lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Where the text of a wrapped line's later lines begins.
std::size_t HangOf(const std::string& line, int width)
{
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos)
        return 0;
    // An entry's line of its own words (a command's long synopsis) goes on
    // further in, so that no later line looks like an entry of its own.
    std::size_t hang = indent > 0 && indent < ENTRY_INDENT_MAX ? indent + FALLBACK_HANG : indent;
    const std::size_t gap = line.find("  ", indent);
    if (gap != std::string::npos) {
        const std::size_t description = line.find_first_not_of(' ', gap);
        if (description != std::string::npos)
            hang = description;
    }
    if (static_cast<int>(hang) > width - MIN_DESCRIPTION_COLUMNS)
        hang = indent + FALLBACK_HANG;
    if (static_cast<int>(hang) > width - MIN_DESCRIPTION_COLUMNS)
        hang = 0;
    return hang;
}

void WrapLine(const std::string& line, int width, std::string& out)
{
    if (static_cast<int>(line.size()) <= width) {
        out += line + "\n";
        return;
    }
    const std::size_t hang = HangOf(line, width);
    const std::size_t limit = static_cast<std::size_t>(width);
    std::string rest = line;
    bool first = true;
    while (!rest.empty()) {
        if (!first) {
            const std::size_t text = rest.find_first_not_of(' ');
            rest = std::string(hang, ' ') + (text == std::string::npos ? std::string() : rest.substr(text));
        }
        if (rest.size() <= limit) {
            out += rest + "\n";
            break;
        }
        // The last blank within the width, past the line's own indentation.
        const std::size_t floor = first ? rest.find_first_not_of(' ') : hang;
        std::size_t cut = rest.rfind(' ', limit);
        while (cut != std::string::npos && cut > floor && rest[cut - 1] == ' ')
            --cut;
        if (cut == std::string::npos || cut <= floor)
            cut = limit;
        std::string head = rest.substr(0, cut);
        while (!head.empty() && head.back() == ' ')
            head.pop_back();
        out += head + "\n";
        rest = rest.substr(cut);
        first = false;
        if (rest.find_first_not_of(' ') == std::string::npos)
            break;
    }
}

} // namespace

std::string WrapHelpText(const std::string& text, int width)
{
    std::string out;
    for (const std::string& line : Lines(text))
        WrapLine(line, width, out);
    if (!text.empty() && text.back() != '\n' && !out.empty())
        out.pop_back();
    return out;
}

CHelpFormatter::CHelpFormatter(int width) : m_width(width) {}

std::string CHelpFormatter::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const
{
    return WrapHelpText(CLI::Formatter::make_help(app, std::move(name), mode), m_width);
}

std::string CHelpFormatter::make_usage(const CLI::App* app, std::string name) const
{
    if (app->get_parent() != nullptr)
        return CLI::Formatter::make_usage(app, name);
    return "Usage: talvik-cli [options] COMMAND [ARGS]\n\n";
}

std::string CHelpFormatter::make_subcommand(const CLI::App* sub) const
{
    std::string synopsis = sub->get_name();
    for (const CLI::Option* option : sub->get_options()) {
        if (option->get_positional())
            synopsis += " " + option->get_name();
    }
    // The command's own options (--verify, --all, --table FILE), so the overview shows them too.
    for (const CLI::Option* option : sub->get_options()) {
        if (option->get_positional() || option == sub->get_help_ptr())
            continue;
        // A flag has no value name.
        std::string value = option->get_option_text();
        if (value.empty())
            value = option->get_type_name();
        const bool hasValue = value.find_first_not_of(' ') != std::string::npos;
        synopsis += " [" + option->get_name() + (hasValue ? " " + value : "") + "]";
    }
    // And what each of those flags does, so that the overview (and the manual
    // page made from it) documents every option of every command.
    std::string description = sub->get_description();
    for (const CLI::Option* option : sub->get_options()) {
        if (!option->get_positional() && option != sub->get_help_ptr())
            description += "\n" + option->get_name() + ": " + option->get_description();
    }
    std::stringstream out;
    CLI::detail::format_help(out, synopsis, description, get_column_width());
    return out.str();
}
