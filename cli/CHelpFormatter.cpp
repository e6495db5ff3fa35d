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
    // The command's own flags (--verify, --all), so the overview shows them too.
    for (const CLI::Option* option : sub->get_options()) {
        if (!option->get_positional() && option != sub->get_help_ptr())
            synopsis += " [" + option->get_name() + "]";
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
