/*
 * Carries out the three menu subcommands. show decodes a "*.m$s" file and prints one row per item.
 * read connects one station, checks that its family has menu levels, pulls the whole set through a
 * MenuTransfer and saves it encoded. write decodes the file before touching the line, then
 * connects and pushes the set, journalling the write on the engine. Declare builds all three
 * subcommands over one shared MenuArgs and returns a runner that picks the work by which
 * subcommand was parsed.
 */
#include "cli/menu_command.hpp"

#include <functional>
#include <iomanip>
#include <memory>
#include <optional>
#include <string>

#include "cli/one_station.hpp"
#include "cli/set_files.hpp"
#include "cmdline/options.hpp"
#include "family/family.hpp"
#include "files/outside_file.hpp"
#include "menusetup/menu_transfer.hpp"
#include "text/display_text.hpp"
#include "protocol/messages.hpp"

namespace korvan::cli {
namespace {

using menusetup::MenuSet;

// One instance is shared by all three subcommands, so only the parsed subcommand's fields hold
// what the user typed; show reads only `file`.
struct MenuArgs {
    PortChoice port;
    std::optional<protocol::LineConfig> line;
    int address = 1;
    std::string file;
};

// Every failure writes exactly one message to err and returns none, and the callers turn that into
// kExitUsage: an oversized file and undecodable content both give the data error naming the path,
// and any other read failure gives the file error with the reader's message.
std::optional<MenuSet> LoadFile(const std::string& path, Io& io, const char* command) {
    const files::OutsideFile file = files::ReadOutsideFile(path, menusetup::kFileSize);
    // Longer than the format: refused by its length, as the editor window does.
    if (file.status == files::ReadStatus::TooLarge) {
        io.err << "korvan-cli " << command << ": " << msg::kDataErrorText << " (" << text::EscapeText(path) << ")\n";
        return std::nullopt;
    }
    if (file.status != files::ReadStatus::Ok) {
        io.err << "korvan-cli " << command << ": " << msg::kFileErrorText << ": " << file.message << "\n";
        return std::nullopt;
    }
    // The span views the read bytes as unsigned without a copy, so it is only valid while `file`
    // lives, which is until this function returns.
    std::optional<MenuSet> set =
        menusetup::DecodeFile(std::span(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size()));
    if (!set) io.err << "korvan-cli " << command << ": " << msg::kDataErrorText << " (" << text::EscapeText(path) << ")\n";
    return set;
}

int Show(const MenuArgs& args, Io& io) {
    const auto set = LoadFile(args.file, io, "menu show");
    if (!set) return kExitUsage;
    io.out << "code  item    level  hidden\n";
    // The rows are padded left-aligned to 6 and 8 columns, and std::left stays set on io.out after
    // this returns.
    for (int i = 0; i < menusetup::kItemCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        io.out << std::left << std::setw(6) << menusetup::ItemCode(i) << std::setw(8) << menusetup::ItemLabel(i)
               << menusetup::LevelText(set->level[at]) << "   " << menusetup::HideText(set->hide[at]) << "\n";
    }
    return kExitOk;
}

// Connects an RX7 and carries `transfer` (started by `start` on it) until it ends.
int Carry(OneStation& station, menusetup::MenuTransfer& transfer,
          const std::function<void(const monitor::WorkTarget& target, int retries)>& start, Io& io, const char* command) {
    // A failed connect is a usage error when the port could not be opened (exit 2) and no reply
    // otherwise (exit 1).
    if (!station.connect()) return station.portFailed() ? kExitUsage : kExitNoReply;
    // The family flag decides, not the model letter; a controller without menu levels ends the
    // command before any transfer starts.
    if (!family::flag(station.modelCode(), &family::FamilyEntry::hasMenuLevels)) {
        io.err << "korvan-cli " << command << ": the controller is no RX7; only an RX7 has menu settings\n";
        return kExitNoReply;
    }
    // Dereferences the engine's selected target, which the code relies on being set once connect
    // has succeeded.
    start(*monitor::SelectedTarget(station.engine().state()), station.engine().transferRetries());
    return station.carry(monitor::WorkKind::MenuTransfer, transfer);
}

int Read(const MenuArgs& args, Io& io) {
    OneStation station(args.port, *args.line, args.address, "menu read", io);
    ProgressLine progress(io, "menu read");
    std::optional<MenuSet> read;
    // The first callback gets the percentage and passes it scaled by ten (50 becomes 500); the
    // fourth gets the finished set, which is copied into `read`.
    menusetup::MenuTransfer transfer({[&](int percent) { progress.update(percent * 10); }, {}, {},
                                      [&](const MenuSet& set) { read = set; }, {}, {}});
    const int status = Carry(
        station, transfer, [&](const monitor::WorkTarget& target, int retries) { transfer.startReadAll(target, retries); }, io,
        "menu read");
    if (status != kExitOk) return status;
    progress.finish();
    // `read` is dereferenced only after Carry returned kExitOk; a save that fails gives exit 1.
    return SaveOutputFile(args.file, menusetup::EncodeFile(*read), "menu read", io) ? kExitOk : kExitNoReply;
}

int Write(const MenuArgs& args, Io& io) {
    // The file is decoded before the station is built, so a bad file ends with exit 2 without
    // opening the port.
    const auto set = LoadFile(args.file, io, "menu write");
    if (!set) return kExitUsage;
    OneStation station(args.port, *args.line, args.address, "menu write", io);
    ProgressLine progress(io, "menu write");
    menusetup::MenuTransfer transfer({[&](int percent) { progress.update(percent * 10); }, {}, {}, {}, {}, {}});
    const int status = Carry(
        station, transfer,
        [&](const monitor::WorkTarget& target, int retries) {
            // The write is journalled under the file's absolute path before it starts, inside the
            // same callback.
            monitor::RecordOn(station.engine(), transfer, journal::Kind::MenuWrite, AbsolutePath(args.file));
            transfer.startWriteAll(target, *set, retries);
        },
        io,
        "menu write");
    if (status != kExitOk) return status;
    progress.finish();
    io.out << monitor::OutcomeText(transfer.outcome()) << "\n";
    return kExitOk;
}

// Shared by read and write; --addr is required and limited to 1..247.
void DeclareLine(CLI::App& app, const std::shared_ptr<MenuArgs>& args) {
    AddPortOptions(app, args->port, "virtual time");
    AddLineOption(app, args->line);
    cmdline::AddValue(app, {"--addr", "ADDR", "address 1..247 (decimal) of the RX7"}, args->address,
                      cmdline::WholeNumber(1, 247, "an address"))
        ->required();
}

Runner Declare(CLI::App& app) {
    auto args = std::make_shared<MenuArgs>();
    // Exactly one subcommand is required, which is why the runner below can treat "neither read
    // nor write" as show.
    app.require_subcommand(1);
    const std::string exits = "0 done; 1 no reply, no RX7, a transfer that stopped (item, register and reason on standard\n"
                              "error), or a file that could not be saved; " + std::string(kExitUsageText) + "; 130 SIGINT or SIGTERM.";
    CLI::App* read = app.add_subcommand("read", "read the RX7's menu settings into a file");
    DeclareLine(*read, args);
    cmdline::AddValue(*read, {"--out", "FILE", "the menu file to write (*.m$s)"}, args->file, cmdline::NonEmptyText("a file name"))
        ->required();
    cmdline::Describe(*read, {"(--device PATH | --com N | --demo) [--trace FILE] --line LINE --addr ADDR --out FILE.m$s", "", exits});
    CLI::App* write = app.add_subcommand("write", "write a menu file into the RX7");
    DeclareLine(*write, args);
    write->add_option("FILE", args->file, "the menu file (*.m$s)")->required();
    cmdline::Describe(*write, {"(--device PATH | --com N | --demo) [--trace FILE] --line LINE --addr ADDR FILE.m$s", "", exits});
    CLI::App* show = app.add_subcommand("show", "show a menu file");
    show->add_option("FILE", args->file, "the menu file (*.m$s)")->required();
    cmdline::Describe(*show, {"FILE.m$s", "", "0 shown; 2 the file cannot be read or is no menu file."});
    return [args, read, write](Io& io) {
        if (read->parsed()) return Read(*args, io);
        if (write->parsed()) return Write(*args, io);
        return Show(*args, io);
    };
}

}  // namespace

// Built once on first call; every later call returns the same object.
const Command& MenuCommand() {
    static const Command command{
        "menu",
        "Read an RX7's menu levels and hidden items into a file, write a file into an RX7, show a file.",
        {"read (--device PATH | --com N | --demo) [--trace FILE] --line LINE --addr ADDR --out FILE.m$s\n"
         "       korvan-cli menu write (--device PATH | --com N | --demo) [--trace FILE] --line LINE --addr ADDR FILE.m$s\n"
         "       korvan-cli menu show FILE.m$s",
         "The settings go through the monitor's engine as the menu editor reads and writes them: for each\n"
         "of the 93 items (codes 101..126, 201..235, 301..332) its menu level (运转 operation, 调整\n"
         "adjustment, 设定 setting) and whether it is hidden (隐藏) or shown (显示). The file is the\n"
         "editor's \"*.m$s\" (190 bytes). show prints code, item, level and flag. Progress goes to\n"
         "standard error.\n",
         "0 done; 1 no reply, no RX7, a transfer that stopped (item, register and reason on standard error),\n"
         "or a file that could not be saved; " + std::string(kExitUsageText) + "; 130 SIGINT or SIGTERM."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
