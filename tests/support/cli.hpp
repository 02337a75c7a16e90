#pragma once
// korvan-cli run to its end, and its output in lines. Test programs that use it define
// KORVAN_CLI_PATH.
#include <cstdint>
#include <regex>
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

// A download's or write's report that every item of the set was written ("传输完成: 已写入第 1..N
// 项, 共 N 项").
inline bool ReportsWholeSetWritten(const std::string& out) {
    static const std::regex whole("传输完成: 已写入第 1\\.\\.([0-9]+) 项, 共 \\1 项\n");
    return std::regex_match(out, whole);
}

}  // namespace korvan::testing
