/*
 * Carries ramp/soak program sets between controllers and "*.r$s" files for the "program" command.
 * read and write connect one station through OneStation, drive a rampsoak::ProgramTransfer on its
 * engine as program-upload work, and show progress on standard error. show decodes a file and
 * prints it as a table or as CSV. LoadFile is the single way files are read; it takes the family
 * from the file's size unless the controller's family is already known. All three subcommands
 * share one ProgramArgs that CLI11 fills before the runner picks the subcommand that was parsed.
 */
#include "cli/program_command.hpp"

#include <iomanip>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "cli/one_station.hpp"
#include "cli/set_files.hpp"
#include "cmdline/options.hpp"
#include "files/outside_file.hpp"
#include "text/csv.hpp"
#include "text/display_text.hpp"
#include "protocol/messages.hpp"
#include "rampsoak/program_transfer.hpp"

namespace korvan::cli {
namespace {

using rampsoak::ProgramFamily;
using rampsoak::ProgramSet;

struct ProgramArgs {
    PortChoice port;
    std::optional<protocol::LineConfig> line;
    int address = 1;
    // The --out target for read, and the positional input file for write and show.
    std::string file;
    bool csv = false;
    bool excel = false;
};

// A "*.r$s" file of either family: the size tells which.
std::optional<ProgramSet> LoadFile(const std::string& path, std::optional<ProgramFamily> expected, Io& io,
                                   const char* command) {
    // The read limit is the larger family's file size, so any longer file comes back as TooLarge
    // before it is decoded.
    const files::OutsideFile file = files::ReadOutsideFile(path, rampsoak::Shape(ProgramFamily::Large).fileSize);
    // Longer than the format: refused by its length, as the editor window does.
    if (file.status == files::ReadStatus::TooLarge) {
        io.err << "korvan-cli " << command << ": " << msg::kDataErrorText << " (" << text::EscapeText(path) << ")\n";
        return std::nullopt;
    }
    if (file.status != files::ReadStatus::Ok) {
        io.err << "korvan-cli " << command << ": " << msg::kFileErrorText << ": " << file.message << "\n";
        return std::nullopt;
    }
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size());
    // When no family is expected, a file of exactly the small family's size is read as Small. Any
    // other size, shorter ones included, is tried as Large, and DecodeFile decides whether it
    // fits.
    const ProgramFamily family = expected ? *expected
                                 : bytes.size() == rampsoak::Shape(ProgramFamily::Small).fileSize ? ProgramFamily::Small
                                                                                                   : ProgramFamily::Large;
    std::optional<ProgramSet> set = rampsoak::DecodeFile(bytes, family);
    // A failed decode is reported as a data error. The caller only sees nullopt.
    if (!set) io.err << "korvan-cli " << command << ": " << msg::kDataErrorText << " (" << text::EscapeText(path) << ")\n";
    return set;
}

// Each program prints one row per step, from step 0 through its lastStep, so lastStep 3 gives four
// rows. The last step, cycles and link repeat on every row of their program.
void PrintTable(const ProgramSet& set, bool csv, std::ostream& out) {
    const auto& shape = set.shape();
    if (csv) {
        out << "program,step,set_point,time,last_step,cycles,link\n";
    } else {
        out << "start program " << set.startProgram();
        // The start step is printed only when the family's shape has one.
        if (shape.startStep) out << ", start step " << set.startStep();
        // std::left stays set on the stream, so every later setw field is padded on the right.
        out << "\n" << std::left << std::setw(8) << "program" << std::setw(6) << "step" << std::setw(11) << "set point"
            << std::setw(7) << "time" << std::setw(10) << "last step" << std::setw(8) << "cycles" << "link\n";
    }
    for (int p = 0; p < shape.programs; ++p) {
        for (int s = 0; s <= set.lastStep(p); ++s) {
            const std::string sp = rampsoak::SetPointText(set.stepSetPoint(p, s));
            const std::string time = rampsoak::TimeText(set.stepTime(p, s));
            const std::string link = rampsoak::LinkText(set.family, set.link(p));
            if (csv) {
                out << p << "," << s << "," << sp << "," << time << "," << set.lastStep(p) << "," << set.cycles(p) << ","
                    << link << "\n";
            } else {
                out << std::setw(8) << p << std::setw(6) << s << std::setw(11) << sp << std::setw(7) << time << std::setw(10)
                    << set.lastStep(p) << std::setw(8) << set.cycles(p) << link << "\n";
            }
        }
    }
}

// --excel requires --csv, so the table is rendered as CSV into a string first. SpreadsheetCsv then
// rewrites that string.
int Show(const ProgramArgs& args, Io& io) {
    const auto set = LoadFile(args.file, std::nullopt, io, "program show");
    if (!set) return kExitUsage;
    if (!args.excel) {
        PrintTable(*set, args.csv, io.out);
        return kExitOk;
    }
    std::ostringstream csv;
    PrintTable(*set, true, csv);
    io.out << text::SpreadsheetCsv(csv.str());
    return kExitOk;
}

int Read(const ProgramArgs& args, Io& io) {
    OneStation station(args.port, *args.line, args.address, "program read", io);
    // A port that could not be opened is a usage exit. A station that does not answer is a
    // no-reply exit.
    if (!station.connect()) return station.portFailed() ? kExitUsage : kExitNoReply;
    ProgressLine progress(io, "program read");
    std::optional<ProgramSet> read;
    rampsoak::ProgramTransfer transfer({[&](int permille) { progress.update(permille); },
                                        [&](const ProgramSet& set, const std::optional<std::string>& problem) {
                                            // The finished callback keeps the set even when the
                                            // controller gave out-of-range values. Those values
                                            // are reported and brought into range, and the set is
                                            // still saved.
                                            read = set;
                                            if (problem)
                                                io.err << "korvan-cli program read: the controller gave " << *problem
                                                       << ", out of range: brought into range\n";
                                        },
                                        {}, {}});
    // The transfer targets the engine's selected station. It uses the family of the station's
    // model code and the engine's retry count.
    transfer.startRead(*monitor::SelectedTarget(station.engine().state()), rampsoak::FamilyOfModel(station.modelCode()),
                       station.engine().transferRetries());
    // carry runs the transfer as ProgramUpload work. Any status other than OK, such as no reply or
    // a stopped transfer, is returned before anything is saved.
    if (const int status = station.carry(monitor::WorkKind::ProgramUpload, transfer); status != kExitOk) return status;
    progress.finish();
    // A file that cannot be saved gives exit 1, not the usage exit.
    return SaveOutputFile(args.file, rampsoak::EncodeFile(*read), "program read", io) ? kExitOk : kExitNoReply;
}

int Write(const ProgramArgs& args, Io& io) {
    // A file that is no program set sends nothing; its family is checked once the controller is known.
    if (!LoadFile(args.file, std::nullopt, io, "program write")) return kExitUsage;
    OneStation station(args.port, *args.line, args.address, "program write", io);
    if (!station.connect()) return station.portFailed() ? kExitUsage : kExitNoReply;
    // The second pass uses the controller's family. A file of the other family fails here and
    // gives exit 1, not the usage exit.
    const auto set = LoadFile(args.file, rampsoak::FamilyOfModel(station.modelCode()), io, "program write");
    if (!set) return kExitNoReply;
    ProgressLine progress(io, "program write");
    rampsoak::ProgramTransfer transfer({[&](int permille) { progress.update(permille); }, {}, {}, {}});
    // Hands the transfer to RecordOn on the engine, with the ProgramWrite kind and the file's
    // absolute path.
    monitor::RecordOn(station.engine(), transfer, journal::Kind::ProgramWrite, AbsolutePath(args.file));
    transfer.startWrite(*monitor::SelectedTarget(station.engine().state()), *set, station.engine().transferRetries());
    if (const int status = station.carry(monitor::WorkKind::ProgramUpload, transfer); status != kExitOk) return status;
    progress.finish();
    // After a finished transfer, the outcome text goes to standard output.
    io.out << monitor::OutcomeText(transfer.outcome()) << "\n";
    return kExitOk;
}

// Adds the port, --line and required --addr options to read and write alike, and both write into
// the same args.
void DeclareLine(CLI::App& app, const std::shared_ptr<ProgramArgs>& args) {
    AddPortOptions(app, args->port, "virtual time");
    AddLineOption(app, args->line);
    cmdline::AddValue(app, {"--addr", "ADDR", "address 1..247 (decimal) of the controller"}, args->address,
                      cmdline::WholeNumber(1, 247, "an address"))
        ->required();
}

Runner DeclareShow(CLI::App& app, const std::shared_ptr<ProgramArgs>& args) {
    // The file is positional here, while read takes it through --out.
    app.add_option("FILE", args->file, "the program file (*.r$s)")->required();
    CLI::Option* csv =
        cmdline::AddFlag(app, {"--csv", "", "comma-separated values with a header line instead of the table"}, args->csv);
    cmdline::AddFlag(app, {"--excel", "", kExcelText}, args->excel)->needs(csv);
    return [args](Io& io) { return Show(*args, io); };
}

}  // namespace
}  // namespace korvan::cli

namespace korvan::cli {
namespace {

Runner Declare(CLI::App& app) {
    auto args = std::make_shared<ProgramArgs>();
    // Exactly one subcommand, since CLI11 sets both the minimum and the maximum to 1.
    app.require_subcommand(1);
    CLI::App* read = app.add_subcommand("read", "read the controller's program set into a file");
    DeclareLine(*read, args);
    cmdline::AddValue(*read, {"--out", "FILE", "the program file to write (*.r$s)"}, args->file,
                      cmdline::NonEmptyText("a file name"))
        ->required();
    CLI::App* write = app.add_subcommand("write", "write a program file into the controller");
    DeclareLine(*write, args);
    write->add_option("FILE", args->file, "the program file (*.r$s)")->required();
    CLI::App* show = app.add_subcommand("show", "show a program file as a table");
    const Runner runShow = DeclareShow(*show, args);
    // The same exit text describes both read and write.
    const std::string exits = "0 done; 1 no reply, a transfer that stopped (item, register and reason on standard error), a\n"
                              "file of another family, or a file that could not be saved; " + std::string(kExitUsageText) + "; 130 SIGINT or SIGTERM.";
    cmdline::Describe(*read, {"(--device PATH | --com N | --demo) [--trace FILE] --line LINE --addr ADDR --out FILE.r$s", "", exits});
    cmdline::Describe(*write, {"(--device PATH | --com N | --demo) [--trace FILE] --line LINE --addr ADDR FILE.r$s", "", exits});
    cmdline::Describe(*show, {"FILE.r$s [--csv]", "", "0 shown; 2 the file cannot be read or is no program file."});
    // Checks read first, then write. When neither was parsed, show is the only subcommand left.
    return [args, read, write, runShow](Io& io) {
        if (read->parsed()) return Read(*args, io);
        if (write->parsed()) return Write(*args, io);
        return runShow(io);
    };
}

}  // namespace

// Built once, on the first call, and returned by reference.
const Command& ProgramCommand() {
    static const Command command{
        "program",
        "Read a controller's ramp/soak programs into a file, write a file into a controller, show a file.",
        {"read (--device PATH | --com N | --demo) [--trace FILE] --line LINE --addr ADDR --out FILE.r$s\n"
         "       korvan-cli program write (--device PATH | --com N | --demo) [--trace FILE] --line LINE --addr ADDR FILE.r$s\n"
         "       korvan-cli program show FILE.r$s [--csv]",
         "The program set goes through the monitor's engine, one register per request, as the program\n"
         "editor reads and writes it: an RX7 has 16 programs of 16 steps, the others 8 of 8. The file is\n"
         "the editor's \"*.r$s\" (1078 bytes for an RX7, 285 for the others); write refuses a file of the\n"
         "other family. show prints each program's steps up to its last step: program, step, set point,\n"
         "time (hh:mm), last step, cycles and link. Progress goes to standard error; write ends with what\n"
         "was written on standard output. SIGINT or SIGTERM stops a transfer between two items.\n",
         "0 done; 1 no reply, a transfer that stopped (item, register and reason on standard error), a\n"
         "file of another family, or a file that could not be saved; " + std::string(kExitUsageText) + "; 130 SIGINT or SIGTERM."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
