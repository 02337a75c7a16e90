/*
 * Reads and writes parameter-set files and asks yes/no questions for the set commands, and reports
 * each failure on io.err after "korvan-cli <command>: ". LoadSet gives an open failure, a read
 * failure and an undecodable file three different message texts. SaveSet encodes the image and
 * hands the bytes to SaveOutputFile, so both print the same save message. Confirm and AbsolutePath
 * keep no state of their own.
 */
#include "cli/set_files.hpp"

#include <filesystem>
#include <system_error>

#include <cstdio>
#include <iostream>

#include "files/save_file.hpp"
#include "text/display_text.hpp"
#include "protocol/messages.hpp"

#if defined(_WIN32)
#include <io.h>
// Picks the platform's isatty call for standard input, so Confirm can tell a terminal from a pipe
// or a redirected file.
#define KORVAN_STDIN_IS_TERMINAL() _isatty(_fileno(stdin))
#else
#include <unistd.h>
#define KORVAN_STDIN_IS_TERMINAL() isatty(fileno(stdin))
#endif

namespace korvan::cli {

std::optional<paramset::ParameterImage> LoadSet(const std::string& path, const std::string& command, Io& io) {
    const std::string prefix = "korvan-cli " + command + ": ";
    const paramset::ParRead read = paramset::readParFile(path);
    if (read.status == paramset::ParRead::Status::CannotOpen) {
        io.err << prefix << msg::kFileErrorText << ": " << read.reason << "\n";
        return std::nullopt;
    }
    if (read.status == paramset::ParRead::Status::ReadFailed) {
        io.err << prefix << msg::kMemoryErrorText << ": " << read.reason << "\n";
        return std::nullopt;
    }
    const auto image = paramset::decodePar(read.bytes);
    // The decoded optional is returned as it is; only an empty result prints the data error with
    // the path.
    if (!image) io.err << prefix << msg::kDataErrorText << " " << path << "\n";
    return image;
}

bool SaveOutputFile(const std::string& path, std::span<const std::uint8_t> bytes, const std::string& command, Io& io) {
    const auto failed = files::SaveWholeFile(path, bytes);
    // The failure reason is passed through EscapeText before it is printed.
    if (failed) io.err << "korvan-cli " << command << ": " << msg::kSaveFailed << ": " << text::EscapeText(*failed) << "\n";
    return !failed;
}

bool SaveSet(const paramset::ParameterImage& image, const std::string& path, const std::string& command, Io& io) {
    const auto bytes = paramset::encodePar(image);
    // When encodePar gives no bytes, nothing is written and the save message ends in "no parameter
    // set".
    if (bytes) return SaveOutputFile(path, *bytes, command, io);
    io.err << "korvan-cli " << command << ": " << msg::kSaveFailed << ": no parameter set\n";
    return false;
}

bool Confirm(const std::string& question, bool yes, const std::string& command, Io& io, const std::string& flag) {
    const std::string prefix = "korvan-cli " + command + ": ";
    // The `yes` check comes before the terminal check, so a run that gives the flag never reads
    // standard input.
    if (yes) return true;
    // When standard input is not a terminal, piped or redirected text is never read as an answer;
    // the question is printed with the flag to give and answered No.
    if (!KORVAN_STDIN_IS_TERMINAL()) {
        io.err << prefix << question << " (no: give " << flag << " to go on)\n";
        return false;
    }
    io.err << prefix << question << " [y/N] " << std::flush;
    std::string answer;
    // End of input or a read error counts as No.
    if (!std::getline(std::cin, answer)) return false;
    // Only the exact answers "y", "Y" and "yes" count as Yes, so "YES" or " y" count as No.
    return answer == "y" || answer == "Y" || answer == "yes";
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // With /work as the working folder, "sets/../a.par" becomes "/work/sets/../a.par" and then
    // "/work/a.par" once normalized; if the working folder cannot be found, the path comes back
    // unchanged.
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace korvan::cli
