// korvan-cli par: parameter sets as documents. "par show" lists a file's set by parameter name
// (text, CSV or JSON, or a printable HTML report); "par diff" lists what differs between two sets,
// each a file or a controller on the line.
#include "cli/par_command.hpp"

#include <chrono>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/set_files.hpp"
#include "cli/set_session.hpp"
#include "cmdline/options.hpp"
#include "family/catalogue.hpp"
#include "paramset/par_file.hpp"
#include "paramset/set_document.hpp"
#include "paramset/transfer_plan.hpp"
#include "text/csv.hpp"

namespace korvan::cli {
namespace {

// Both subcommands write into this one struct, which the runner reaches through a shared_ptr. Only
// the fields of the subcommand that was parsed are filled; the rest keep their defaults.
struct ParArgs {
    // Kept so that the runner can ask which subcommand CLI11 parsed. Exactly one subcommand is
    // required, so diff runs whenever show did not.
    CLI::App* show = nullptr;
    CLI::App* diff = nullptr;
    // show
    std::string file;
    // --excel is accepted only together with --csv. --csv, --json and --html exclude one another,
    // and with none of them set Show prints the plain text listing.
    bool csv = false;
    bool excel = false;
    bool json = false;
    bool html = false;
    // diff
    std::vector<std::string> files;
    std::vector<int> addresses;
    PortChoice port;
    std::optional<protocol::LineConfig> line;
};

// Where the version's digits start in the set's model and version text ("RXG V1.10").
constexpr std::size_t kVersionDigitsAt = 5;

// Gives the machine's local time as "YYYY-MM-DD HH:MM", 16 characters plus the terminator, which
// fits the 32-byte buffer. Show stamps it into the HTML report.
std::string Today() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", std::localtime(&now));
    return text;
}

// LoadSet has already reported a set that failed to load, so only the usage exit is returned here.
// The output flags are tested in the order csv, json, html, and the plain listing is the fallback.
int Show(const ParArgs& args, Io& io) {
    const auto set = LoadSet(args.file, "par", io);
    if (!set) return kExitUsage;
    const auto rows = paramset::setRows(*set);
    if (args.csv) {
        // --excel runs the same CSV text through SpreadsheetCsv instead of printing it as it is.
        io.out << (args.excel ? text::SpreadsheetCsv(paramset::setCsv(rows)) : paramset::setCsv(rows));
    } else if (args.json) {
        // The fields that params gives for the same things: family, version, a parameter's text and register.
        const std::uint8_t model = *paramset::setModel(*set);
        nlohmann::ordered_json parameters = nlohmann::ordered_json::array();
        for (const auto& r : rows)
            parameters.push_back({{"caption", r.caption},
                                  {"text", r.shown},
                                  {"name", r.name},
                                  {"register", paramset::registerText(r.reg)},
                                  {"value", r.value}});
        // The version is the model-and-version text with its first kVersionDigitsAt characters cut
        // off, so "RXG V1.10" with substr(5) gives "1.10".
        const nlohmann::ordered_json out = {{"family", family::familyName(model)},
                                    {"version", paramset::modelVersionText(*set, model).substr(kVersionDigitsAt)},
                                    {"parameters", std::move(parameters)}};
        // An indent of -1 dumps the object on one compact line. The replace handler turns bytes
        // that are not valid UTF-8 into U+FFFD instead of throwing.
        io.out << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else if (args.html) {
        io.out << paramset::setHtml(*set, Today(), args.file);
    } else {
        // The plain listing starts with one line of model and version text, then prints caption
        // TAB shown value for each row.
        io.out << paramset::modelVersionText(*set, *paramset::setModel(*set)) << "\n";
        for (const auto& r : rows) io.out << r.caption << "\t" << r.shown << "\n";
    }
    return kExitOk;
}

// Exactly two sets are needed in total. Files are loaded first, so with FILE --addr N the file is
// side A. Controllers are uploaded in the order their --addr options were given.
int Diff(const ParArgs& args, Io& io) {
    if (args.files.size() + args.addresses.size() != 2)
        throw cmdline::UsageError("give two sets: FILE FILE, FILE --addr N, or --addr N --addr M");
    std::vector<paramset::ParameterImage> sets;
    for (const std::string& file : args.files) {
        const auto set = LoadSet(file, "par", io);
        if (!set) return kExitUsage;
        sets.push_back(*set);
    }
    if (!args.addresses.empty()) {
        if (!args.line) throw cmdline::UsageError("--addr needs --line and a port");
        // One SetSession on one port and line serves every address given.
        SetSession session(args.port, *args.line, "par", io);
        for (int address : args.addresses) {
            // A port that could not be opened ends with the usage exit, and a controller that does
            // not answer ends with the no-reply exit.
            if (!session.watch(address)) return session.portFailed() ? kExitUsage : kExitNoReply;
            const auto set = session.upload();
            if (!set) return kExitNoReply;
            sets.push_back(*set);
        }
    }
    const auto differences = paramset::diffSets(sets[0], sets[1]);
    for (const auto& d : differences)
        io.out << d.caption << "\t" << (d.a ? d.a->shown : "-") << "\t" << (d.b ? d.b->shown : "-") << "\n";
    // The "sets differ" result shares exit code 1 with a controller that did not answer, as the
    // command's exit text states.
    return differences.empty() ? kExitOk : kExitNoReply;
}

// args is held in a shared_ptr because CLI11 fills its fields at parse time, after Declare has
// returned. The runner lambda keeps it alive until then and reads it afterwards.
Runner Declare(CLI::App& app) {
    auto args = std::make_shared<ParArgs>();
    // Exactly one subcommand, minimum and maximum both 1.
    app.require_subcommand(1, 1);
    args->show = app.add_subcommand("show", "list a parameter file's set by parameter name");
    cmdline::AddValue(*args->show, {"FILE", "FILE", "the parameter file (.par)"}, args->file, cmdline::NonEmptyText("a file name"))
        ->required();
    auto* csv = cmdline::AddFlag(*args->show, {"--csv", "", "CSV: a heading row, then caption, shown, name, register, value"}, args->csv);
    cmdline::AddFlag(*args->show, {"--excel", "", kExcelText}, args->excel)->needs(csv);
    auto* json = cmdline::AddFlag(*args->show, {"--json", "", "one JSON object: family, version and parameters, an array of {caption, text, name, register, value}"}, args->json);
    auto* html = cmdline::AddFlag(*args->show, {"--html", "", "a printable HTML report"}, args->html);
    csv->excludes(json)->excludes(html);
    json->excludes(html);

    args->diff = app.add_subcommand("diff", "list what differs between two sets (files or controllers)");
    // Takes zero to two positional files. CLI11 cannot express the rule "files plus addresses make
    // two", so Diff checks it.
    args->diff->add_option("FILE", args->files, "parameter files (.par)")->expected(0, 2);
    cmdline::AddValues(*args->diff, {"--addr", "ADDR", "a controller on the line (upload its set)"}, args->addresses,
                       cmdline::WholeNumber(1, 247, "an address"), 2);
    AddPortOptions(*args->diff, args->port, "virtual time");
    // Not marked required because only --addr needs it. Diff checks it and raises a usage error
    // when it is missing.
    cmdline::AddValue(*args->diff, {"--line", "LINE", "BAUD,DATA,PARITY,STOP,FRAMING, with --addr"}, args->line,
                      cmdline::LineSettings());
    cmdline::Describe(*args->show, {"FILE [--csv | --json | --html]", "", "0 shown; " + std::string(kExitUsageText) + "."});
    cmdline::Describe(*args->diff, {"A B   (A, B: FILE or --addr N with a port and --line)", "",
                                    "0 the sets are equal; 1 they differ, or a controller did not answer; " +
                                        std::string(kExitUsageText) + "."});
    // Chooses Show when show was parsed and Diff otherwise.
    return [args](Io& io) { return args->show->parsed() ? Show(*args, io) : Diff(*args, io); };
}

}  // namespace

// The function-local static is built once, on the first call, so the returned reference stays
// valid for the whole program.
const Command& ParCommand() {
    static const Command command{
        "par",
        "Parameter sets as documents: show a .par file, or diff two sets.",
        {"show FILE [--csv | --json | --html]\n"
         "       korvan-cli par diff A B   (A, B: FILE or --addr N with a port and --line)",
         "\"show\" prints the set's model and version, then one line per parameter: its caption and its\n"
         "value as the panel of the set's family shows them (CSV and JSON add the control's name, the\n"
         "register and the raw word). \"diff\" prints one line per parameter that differs:\n"
         "CAPTION<TAB>A<TAB>B, and nothing when the sets are equal.",
         "0 shown, or the sets are equal; 1 the sets differ, or a controller did not answer; " +
             std::string(kExitUsageText) + "."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
