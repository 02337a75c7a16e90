// korvan-cli rec show: a record file read back, as CSV or as the header and the sample words.
#include "cli/rec_command.hpp"

#include <cstdio>
#include <memory>
#include <string>

#include "cmdline/options.hpp"
#include "protocol/messages.hpp"
#include "recorder/csv_export.hpp"
#include "recorder/record_file.hpp"
#include "text/display_text.hpp"

namespace korvan::cli {
namespace {

// Both the subcommand's description and the command's help use this text, so they state the same
// exit meanings that Show returns.
constexpr const char* kShowExits =
    "0 shown; 1 the file could not be read to its end; 2 bad arguments, or a file that cannot\n"
    "be read or is no record file.";

struct RecArgs {
    std::string file;
    bool csv = false;
    bool raw = false;
    bool excel = false;
};

// A file that cannot be opened or is not a record file exits with 2; a read that stops part way
// exits with 1.
int Show(const RecArgs& args, Io& io) {
    recorder::RecordReader reader;
    std::string why;
    if (!reader.open(args.file, &why)) {
        io.err << "korvan-cli rec: " << msg::kFileErrorCaption << ": " << msg::kFileErrorText << " ("
               << text::EscapeText(why) << ")\n";
        return kExitUsage;
    }
    // CSV is the default: --csv only documents it, so anything but --raw goes to ExportCsv, with
    // --excel passed through.
    if (!args.raw) {
        if (!recorder::ExportCsv(reader, io.out, args.excel)) {
            io.err << "korvan-cli rec: " << msg::kFileErrorText << " (" << text::EscapeText(args.file) << ")\n";
            return kExitNoReply;
        }
        return kExitOk;
    }
    // The header and every record's words as the file holds them.
    const recorder::RecordHeader& h = reader.header();
    io.out << "addresses";
    for (std::uint8_t a : h.addresses) io.out << " " << int(a);
    // A stored sample time of 0 stands for half a second, so it is printed as 0.5 rather than as a
    // number of whole seconds.
    io.out << "\nsample time " << (h.sampleTime == 0 ? std::string("0.5") : std::to_string(h.sampleTime)) << " s\nsamples "
           << reader.total() << "\n";
    recorder::SampleWindow window;
    // Reads the file one window at a time, each starting where the last one ended. A failed or
    // empty load before total is reached exits with 1, so the loop cannot spin on the same start.
    for (std::uint64_t from = 0; from < reader.total(); from = window.end()) {
        if (!reader.load(from, window) || window.samples.empty()) return kExitNoReply;
        for (std::size_t i = 0; i < window.samples.size(); ++i) {
            const recorder::Sample& s = window.samples[i];
            char line[160];
            // The record keeps only the millisecond modulo 256: shown as that, not as a time.
            int n = std::snprintf(line, sizeof line, "%llu %02d:%02d:%02d ms%%256=%03d",
                                  static_cast<unsigned long long>(window.first + i), s.time.hour, s.time.minute,
                                  s.time.second, s.time.millisecond);
            // Each word is appended at offset n, where the previous snprintf stopped; 0x00FA, for
            // example, adds " 00FA".
            for (std::uint16_t w : s.words) n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " %04X", w);
            io.out << line << "\n";
        }
    }
    return kExitOk;
}

Runner Declare(CLI::App& app) {
    auto args = std::make_shared<RecArgs>();
    CLI::App* show = app.add_subcommand("show", "print a record file's samples");
    show->add_option("FILE", args->file, "the record file (.rec)")->required();
    CLI::Option* csv = cmdline::AddFlag(*show, {"--csv", "", "as CSV (the default)"}, args->csv);
    CLI::Option* excel = cmdline::AddFlag(*show, {"--excel", "", kExcelText}, args->excel);
    // The parser refuses --raw together with --csv or --excel, so Show never sees --raw with
    // either.
    cmdline::AddFlag(*show, {"--raw", "", "the header, then each record's number, time, millisecond byte (ms%256) and ten words in hexadecimal"},
                     args->raw)
        ->excludes(csv)
        ->excludes(excel);
    // Without the show subcommand the parser refuses the command line.
    app.require_subcommand(1);
    cmdline::Describe(*show, {"FILE.rec [--csv [--excel] | --raw]", "", kShowExits});
    return [args](Io& io) { return Show(*args, io); };
}

}  // namespace

const Command& RecCommand() {
    static const Command command{
        "rec",
        "Show a record file: its samples as CSV, or its header and words.",
        {"show FILE.rec [--csv [--excel] | --raw]",
         "Prints a heading row (time, one column per address, then \"missed\") and one row per\n"
         "sample with the values in the display unit; a dropped address gives an empty cell. The\n"
         "time is local, ISO 8601 to the second with its UTC offset: a record holds each sample's time\n"
         "of day only, so the date is taken from the file's last change (the last sample's day) and\n"
         "counted back over every midnight the recording crossed. A last record cut short (a\n"
         "recording that was killed mid-write) is not shown.",
         kShowExits},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
