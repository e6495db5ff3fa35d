#pragma once

#include <CLI/CLI.hpp>
#include <string>

// --help in the tool's own synopsis: "talvik-cli [options] COMMAND [ARGS]",
// and each command listed with its arguments.
class CHelpFormatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* app, std::string name) const override;
    std::string make_subcommand(const CLI::App* sub) const override;
};
