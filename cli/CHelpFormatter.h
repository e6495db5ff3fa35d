#pragma once

#include <CLI/CLI.hpp>
#include <string>

// --help in the tool's own synopsis: "talvik-cli [options] COMMAND [ARGS]",
// and each command listed with its arguments, every line wrapped to a width.
class CHelpFormatter : public CLI::Formatter {
public:
    explicit CHelpFormatter(int width);

    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
    std::string make_usage(const CLI::App* app, std::string name) const override;
    std::string make_subcommand(const CLI::App* sub) const override;

private:
    int m_width;
};

// Wraps every line of text longer than width at blanks. A line that carries a
// description behind a gap of two blanks goes on under that description; any
// other line under its own indentation. A word longer than a line is cut.
std::string WrapHelpText(const std::string& text, int width);
