#pragma once
// Options of a korvan-cli command: "--name value", "--name=value" and bare flags. Each command
// declares its options in a table; the parser checks names, values and repeats against it, so a
// command only reads what it declared.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvan::cli {

struct OptionSpec {
    std::string_view name;        // without the leading "--"
    std::string_view valueName;   // empty: a flag without value
    std::string_view description; // one line of the usage text
    bool repeatable = false;
};

class ParsedOptions {
public:
    bool has(std::string_view name) const { return values_.count(std::string(name)) != 0; }
    // The value of a single option; none when it was not given.
    std::optional<std::string> value(std::string_view name) const;
    // Every value of a repeatable option, in the order given.
    const std::vector<std::string>& values(std::string_view name) const;

private:
    friend std::variant<ParsedOptions, std::string> ParseOptions(std::span<const std::string_view>,
                                                                 std::span<const OptionSpec>);
    std::map<std::string, std::vector<std::string>, std::less<>> values_;
};

// Returns the options, or what is wrong with them (unknown option, missing value, a value given
// to a flag, an option given twice that may appear once, a stray argument).
std::variant<ParsedOptions, std::string> ParseOptions(std::span<const std::string_view> args,
                                                      std::span<const OptionSpec> specs);

// The option lines of a usage text, aligned.
std::string FormatOptionList(std::span<const OptionSpec> specs);

}  // namespace korvan::cli
