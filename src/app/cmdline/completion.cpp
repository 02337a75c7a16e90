/*
 * Generates a bash completion function from a CLI11 app tree. AddArms walks the tree depth first
 * and adds to two strings. One holds the "descend" arms, which move $path down one word when the
 * typed word is a subcommand. The other holds, for each path, the commands, options and
 * value-taking options to offer. BashCompletion wraps both in a function named after the program.
 */
#include "cmdline/completion.hpp"

#include <vector>

namespace korvan::cmdline {
namespace {

// Joins with single spaces; an empty list gives "".
std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// One "case" arm per app: the words after it that lead to its commands, and what may follow it.
void AddArms(const CLI::App& app, const std::string& path, std::string& descend, std::string& words) {
    std::vector<std::string> commands;
    std::vector<std::string> options;
    std::vector<std::string> takingValues;
    for (const CLI::App* command : app.get_subcommands({})) {
        commands.push_back(command->get_name());
        descend += "            \"" + path + "/" + command->get_name() + "\") path=\"$path/$word\" ;;\n";
    }
    for (const CLI::Option* option : app.get_options()) {
        // Operands, and options with an empty group, are left out of completion.
        if (option->get_positional() || option->get_group().empty()) continue;  // operands, hidden options
        std::vector<std::string> names;
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
        options.insert(options.end(), names.begin(), names.end());
        // Options that take at least one value are also listed in `values`, so the word after them
        // completes as a file name.
        if (option->get_items_expected_max() > 0) takingValues.insert(takingValues.end(), names.begin(), names.end());
    }
    // `values` is padded with spaces so the " $prev " test matches whole names only; values="
    // --out --addr " matches " --out " but not " --ou ".
    words += "        \"" + path + "\") commands=\"" + Joined(commands) + "\" options=\"" + Joined(options) +
             "\" values=\" " + Joined(takingValues) + " \" ;;\n";
    // Subcommand paths grow one name at a time: "" at the root, then "/upload", and so on.
    for (const CLI::App* command : app.get_subcommands({})) AddArms(*command, path + "/" + command->get_name(), descend, words);
}

}  // namespace

std::string BashCompletion(const CLI::App& app) {
    std::string function = "_";
    // Dashes become underscores, so "korvan-cli" gives the function "_korvan_cli".
    for (const char c : app.get_name()) function += (c == '-' ? '_' : c);
    std::string descend;
    std::string words;
    AddArms(app, "", descend, words);
    return "# bash completion of " + app.get_name() + ", made from its command line\n" + function +
           "() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} path=\"\" word i\n"
           "    local commands options values\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        word=${COMP_WORDS[i]}\n"
           "        case \"$path/$word\" in\n" +
           descend +
           "        esac\n"
           "    done\n"
           "    case \"$path\" in\n" +
           words +
           "    esac\n"
           "    if [[ $values == *\" $prev \"* ]]; then\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    elif [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "    elif [[ -n $commands ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F " +
           function + " " + app.get_name() + "\n";
}

}  // namespace korvan::cmdline
