/*
 * Builds a command's usage text: the usage line from its name and synopsis, the summary, every
 * option with --help added last, and then the details when there are any.
 */
#include "cli/command.hpp"

#include <vector>

namespace korvan::cli {

std::string CommandUsage(const Command& command) {
    static constexpr OptionSpec kHelp{"help", "", "show this text"};
    std::string text = "usage: korvan-cli " + std::string(command.name) + " " + std::string(command.synopsis) + "\n\n" +
                       std::string(command.summary) + "\n\n";
    std::vector<OptionSpec> options(command.options.begin(), command.options.end());
    options.push_back(kHelp);
    text += FormatOptionList(options);
    if (!command.details.empty()) text += "\n" + std::string(command.details);
    return text;
}

}  // namespace korvan::cli
