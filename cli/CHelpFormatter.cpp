#include "cli/CHelpFormatter.h"

#include <sstream>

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
