#pragma once
// Options of the command-line programs, declared on a CLI11 app: each value is converted as it
// is read, so a command gets typed values and a refused text stops the parse with a message that
// quotes it ("--count '0' is not a number of lines 1..1000000000").
#include <CLI/CLI.hpp>
#include <string>
#include <utility>
#include <vector>

#include "cmdline/usage.hpp"
#include "cmdline/values.hpp"

namespace korvan::cmdline {

struct OptionDef {
    std::string name;         // "--line"; more names after commas ("-h,--help"), the usage shows the long one
    std::string valueName;    // "LINE"; empty for a flag
    std::string description;  // the usage text; "\n" between its lines
};

namespace detail {

// The option takes one value per occurrence, up to maxCount occurrences; `store` gets the
// converted values in the order given.
template <typename T, typename Store>
CLI::Option* AddConverted(CLI::App& app, const OptionDef& def, ValueKind<T> kind, std::size_t maxCount, Store store) {
    const std::string name = def.name.substr(def.name.rfind(',') + 1);  // the long name comes last
    auto convert = [name, kind = std::move(kind), maxCount, store](const std::vector<std::string>& texts) {
        if (texts.size() > maxCount) {
            throw UsageError(maxCount == 1 ? name + " given more than once"
                                           : "at most " + std::to_string(maxCount) + " " + name);
        }
        std::vector<T> values;
        for (const std::string& text : texts) {
            std::optional<T> value = kind.parse(text);
            if (!value) throw UsageError(name + " '" + text + "' is not " + kind.what);
            values.push_back(std::move(*value));
        }
        store(std::move(values));
    };
    return app.add_option_function<std::vector<std::string>>(def.name, convert, def.description)
        ->allow_extra_args(false)  // "--station 1 2": the 2 is a stray argument, not a second station
        ->type_name(def.valueName)
        ->option_text(def.valueName);
}

}  // namespace detail

// "--name VALUE", at most once; `target` (a T or an optional<T>) gets the value.
template <typename T, typename Target>
CLI::Option* AddValue(CLI::App& app, const OptionDef& def, Target& target, ValueKind<T> kind) {
    return detail::AddConverted(app, def, std::move(kind), 1,
                                [&target](std::vector<T> values) { target = std::move(values.front()); });
}

// "--name VALUE" repeated up to maxCount times; `target` gets the values in the order given.
template <typename T>
CLI::Option* AddValues(CLI::App& app, const OptionDef& def, std::vector<T>& target, ValueKind<T> kind,
                       std::size_t maxCount) {
    return detail::AddConverted(app, def, std::move(kind), maxCount,
                                [&target](std::vector<T> values) { target = std::move(values); });
}

// "--name" without a value.
inline CLI::Option* AddFlag(CLI::App& app, const OptionDef& def, bool& target) {
    return app.add_flag(def.name, target, def.description);
}

}  // namespace korvan::cmdline
