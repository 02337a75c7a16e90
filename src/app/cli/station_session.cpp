#include "cli/station_session.hpp"

#include "journal/transfer_journal.hpp"
#include "text/display_text.hpp"

namespace korvan::cli {
namespace {

// A word for a POSIX shell: as it is when it holds nothing the shell reads, else in single quotes.
std::string ShellWord(const std::string& text) {
    const bool plain = !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789/._-+,:=@%") == std::string::npos;
    if (plain) return text;
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The command that writes the entry's file again the same way; empty when it wrote from no file.
std::string RepeatCommand(const journal::Entry& e, const std::string& line) {
    if (e.file.empty()) return {};
    const bool com = e.port.size() > 3 && e.port.starts_with("COM") &&
                     e.port.find_first_not_of("0123456789", 3) == std::string::npos;
    const char* command = e.kind == journal::Kind::Download         ? "download"
                          : e.kind == journal::Kind::Broadcast      ? "broadcast"
                          : e.kind == journal::Kind::ProgramWrite   ? "program write"
                          : e.kind == journal::Kind::FirmwareUpdate ? "firmware"
                                                                    : "menu write";
    std::string text = std::string("korvan-cli ") + command + (com ? " --com " + e.port.substr(3) : " --device " + ShellWord(e.port)) +
                       " --line " + line + " --addr " + std::to_string(e.address);
    if (e.kind == journal::Kind::Broadcast) text += " --yes";
    // A controller the update left in its loader answers nobody: it is loaded only when asked to.
    if (e.kind == journal::Kind::FirmwareUpdate) text += " --recover";
    text += " " + ShellWord(e.file);
    return text::EscapeText(text);
}

// The world of the engine, complete before the engine is made: it takes the traffic log then.
shell::AppState OnLine(const protocol::LineConfig& line, Rig& rig) {
    shell::AppState app;
    UseLine(app, line, rig);
    return app;
}

}  // namespace

StationSession::StationSession(Rig& rig, const protocol::LineConfig& line, std::ostream& err, const std::string& command)
    : rig_(rig), err_(err), command_(command), line_(protocol::formatLineConfig(line)), app_(OnLine(line, rig)), host_(err, command),
      engine_(app_, rig.scheduler(), rig.port(), host_) {}

StationSession::~StationSession() { stop(); }

void StationSession::start() {
    if (started_) return;
    engine_.FormShow();
    started_ = true;
}

void StationSession::stop() {
    if (!started_) return;
    engine_.FormClose();
    started_ = false;
}

bool StationSession::watch(int address) {
    engine_.ComAddr0Change(0, address);
    if (!watching_) {
        engine_.RunBt0Click(0);
        if (!connected()) {
            portFailed_ = true;
            return false;
        }
        watching_ = true;
    }
    tellUnfinished(address);
    return true;
}

void StationSession::tellUnfinished(int address) {
    if (told_.insert(address).second) TellUnfinished(app_, line_, address, command_, err_);
}

void TellUnfinished(const shell::AppState& app, const std::string& line, int address, const std::string& command,
                    std::ostream& err) {
    if (!app.journal) return;
    for (const journal::Entry& e : journal::EntriesFor(*app.journal, app.portName, address)) {
        err << "korvan-cli " << command << ": " << journal::NoticeText(e);
        if (const std::string repeat = RepeatCommand(e, line); !repeat.empty()) err << "; 重新执行: " << repeat;
        err << "\n";
    }
}

}  // namespace korvan::cli
