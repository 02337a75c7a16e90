/*
 * Parses arguments left to right: each must be "--name" or "--name=value" and name a declared
 * OptionSpec. The value is taken inline or from the next argument and appended under the option's
 * name in ParsedOptions, and the first problem found is returned as text instead. FormatOptionList
 * builds aligned help lines from the same specs.
 */
#include "cli/options.hpp"

#include <algorithm>

namespace korvan::cli {

std::optional<std::string> ParsedOptions::value(std::string_view name) const {
    auto it = values_.find(name);
    // An entry with no values counts as absent, like a missing entry.
    if (it == values_.end() || it->second.empty()) return std::nullopt;
    return it->second.front();
}

const std::vector<std::string>& ParsedOptions::values(std::string_view name) const {
    // A static empty vector lets an absent option return a reference that stays valid.
    static const std::vector<std::string> kNone;
    auto it = values_.find(name);
    return it == values_.end() ? kNone : it->second;
}

std::variant<ParsedOptions, std::string> ParseOptions(std::span<const std::string_view> args,
                                                      std::span<const OptionSpec> specs) {
    ParsedOptions parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // A bare "--" and any argument not starting with "--" are both rejected as stray.
        if (!arg.starts_with("--") || arg.size() == 2) return "unexpected argument '" + std::string(arg) + "'";
        arg.remove_prefix(2);
        std::optional<std::string_view> inlineValue;
        // The split is at the first '=', so "--data=a=b" gives the name "data" and the value
        // "a=b".
        if (const auto eq = arg.find('='); eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const auto option = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.name == arg; });
        const std::string display = "--" + std::string(arg);
        if (option == specs.end()) return "unknown option " + display;

        std::string value;
        if (option->valueName.empty()) {
            if (inlineValue) return display + " takes no value";
        } else if (inlineValue) {
            value = std::string(*inlineValue);
        } else {
            // An option name where the value should be means the value was forgotten; an empty
            // argument is a value (an empty data word).
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                return display + " needs a value (" + std::string(option->valueName) + ")";
            }
            value = std::string(args[++i]);
        }

        // A flag is stored with an empty string, so has() reports it.
        auto& slot = parsed.values_[std::string(arg)];
        if (!slot.empty() && !option->repeatable) return display + " given more than once";
        slot.push_back(std::move(value));
    }
    return parsed;
}

std::string FormatOptionList(std::span<const OptionSpec> specs) {
    std::vector<std::string> heads;
    std::size_t width = 0;
    for (const OptionSpec& s : specs) {
        std::string head = "  --" + std::string(s.name);
        if (!s.valueName.empty()) head += " " + std::string(s.valueName);
        width = std::max(width, head.size());
        heads.push_back(std::move(head));
    }
    std::string out;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        // Each head is padded to the widest plus two: with "  --a" (5) and "  --line LINE" (13),
        // the first gets 10 spaces.
        out += heads[i] + std::string(width + 2 - heads[i].size(), ' ') + std::string(specs[i].description) + "\n";
    }
    return out;
}

}  // namespace korvan::cli
