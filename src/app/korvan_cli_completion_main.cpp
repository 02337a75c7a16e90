// korvan-cli-completion FILE: writes the bash completion of korvan-cli, made from its command
// line, to FILE (the build does, and installs the file).
#include <fstream>
#include <iostream>

#include "cli/commands.hpp"
#include "cmdline/completion.hpp"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: korvan-cli-completion FILE\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << korvan::cmdline::BashCompletion(korvan::cli::MakeCommandLine()->app);
    out.close();
    if (!out) {
        std::cerr << "korvan-cli-completion: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
