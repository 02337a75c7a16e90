#pragma once
// korvan-cli run to its end, and its output in lines. Test programs that use it define
// KORVAN_CLI_PATH.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace korvan::testing {

// `args` follow the program's name, e.g. {"monitor", "--demo", ...}; at most timeoutMs.
inline RunResult RunCli(std::vector<std::string> args, std::int64_t timeoutMs) {
    args.insert(args.begin(), KORVAN_CLI_PATH);
    return RunToEnd(args, timeoutMs);
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace korvan::testing
