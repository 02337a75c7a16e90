#pragma once
// The journal of write transfers that did not finish: a parameter set download or broadcast, a
// program write, a menu write, a firmware update. A transfer puts its entry in before its first write, updates it as
// it goes and when it fails or is cancelled, and takes it out when it completes. An entry still
// "running" when the program starts again was interrupted (the process killed, the power lost).
// The next run that talks to that controller says what was interrupted, when and how far, and
// offers to repeat it from the same file.
//
// The file ("transfers.journal" beside the settings file) holds one entry a line; a line starting
// with '#' is a comment. The fields, separated by one TAB each:
//
//   KIND  PORT  ADDRESS  MODEL  VERSION  STARTED  DONE/COUNT  STATE  FILE  REASON
//
//   KIND      download | broadcast | program-write | menu-write | firmware-update
//   PORT      the line's port as the program names it: a device path or COM<n>
//   ADDRESS   1..247, the controller written (of a broadcast: the one the broadcast followed)
//   MODEL     the controller's model letter A..Z at the start, '-' when none was known
//   VERSION   its firmware version at the start, decimal
//   STARTED   UTC, ISO 8601: 2026-12-17T07:30:12Z
//   DONE      items written at least (saved now and then, so an interrupted transfer may have
//             written a few more), COUNT the transfer's items, DONE <= COUNT <= 100000
//   STATE     running | failed | cancelled
//   FILE      what the transfer wrote from (the .par, .r$s, .m$s or .ku file), empty when none
//   REASON    why it failed, empty otherwise
//
// PORT, FILE and REASON have '\' written as "\\", TAB as "\t", LF as "\n" and CR as "\r". A line
// that breaks any of this is skipped: a damaged journal loses its bad lines, never the program.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::journal {

enum class Kind { Download, Broadcast, ProgramWrite, MenuWrite, FirmwareUpdate };
enum class State { Running, Failed, Cancelled };

inline constexpr int kMaxItems = 100'000;
// A running transfer saves how far it got every 1/kSaveSteps of its items.
inline constexpr int kSaveSteps = 20;
// A journal holds a few lines; anything far larger is no journal of this program.
inline constexpr std::size_t kMaxJournalBytes = 256 * 1024;
inline constexpr const char* kJournalFileName = "transfers.journal";

struct Entry {
    Kind kind = Kind::Download;
    std::string port;
    int address = 1;
    std::uint8_t model = 0;     // 0: not known
    std::uint32_t version = 0;
    std::string started;        // UTC, ISO 8601
    int done = 0;
    int count = 0;
    State state = State::Running;
    std::string file;
    std::string reason;

    // One entry per controller (port and address) and kind: a new transfer of the same kind to the
    // same controller takes the place of the old one.
    bool sameTransfer(const Entry& other) const { return kind == other.kind && port == other.port && address == other.address; }
    friend bool operator==(const Entry&, const Entry&) = default;
};

// "download", "broadcast", "program-write", "menu-write", "firmware-update".
std::string_view KindToken(Kind kind);
// "参数下载", "参数广播", "程序写入", "选单写入", "轫体更新".
std::string_view KindName(Kind kind);

// One line of the file, without its LF.
std::string FormatLine(const Entry& entry);
// The entry of a line (a CR before its end is allowed); none for a comment or a malformed line.
std::optional<Entry> ParseLine(std::string_view line);
// Every well-formed line of a journal file's text, in order.
std::vector<Entry> ParseJournal(std::string_view text);
// The whole file: a comment line, then one line per entry.
std::string FormatJournal(const std::vector<Entry>& entries);

// What the next run says of an entry, e.g. "上次的参数下载未完成 (地址 3, 2026-12-17 07:30:12 UTC,
// 已写入 120/563 项, 档案 a.par)"; a failed one ends with its reason.
std::string NoticeText(const Entry& entry);

// What a write transfer records through: tests use a MemoryJournal, the programs a FileJournal.
class Journal {
public:
    virtual ~Journal() = default;
    virtual std::vector<Entry> entries() const = 0;
    // Adds `entry`, or puts it in the place of the entry of the same transfer (sameTransfer).
    virtual void put(const Entry& entry) = 0;
    // Takes out the entry of the same transfer as `entry`, if there is one.
    virtual void remove(const Entry& entry) = 0;
    // The time of day, in milliseconds since 1970 (UTC): the start time of new entries.
    virtual std::int64_t nowMs() const = 0;
    // Why the last change could not be kept; none when it was.
    virtual std::optional<std::string> failure() const { return std::nullopt; }
};

// The entries of the controller at `address` on `port`.
std::vector<Entry> EntriesFor(const Journal& journal, const std::string& port, int address);

class MemoryJournal : public Journal {
public:
    explicit MemoryJournal(std::function<std::int64_t()> clockMs) : clockMs_(std::move(clockMs)) {}
    std::vector<Entry> entries() const override { return entries_; }
    void put(const Entry& entry) override;
    void remove(const Entry& entry) override;
    std::int64_t nowMs() const override { return clockMs_ ? clockMs_() : 0; }

protected:
    // Changes the entries: a journal kept in a file reads them first and saves them after.
    virtual void change(const std::function<void(std::vector<Entry>&)>& edit) { edit(entries_); }
    std::vector<Entry> entries_;

private:
    std::function<std::int64_t()> clockMs_;
};

// The journal in its file. Every change reads the file again, changes it and saves it whole
// through the program's file writer, so two programs on the same machine (the window and the
// command-line tool) keep each other's entries. A file that cannot be read is taken as empty; a
// failed read or save of the last change is kept in failure() and never stops a transfer.
class FileJournal : public MemoryJournal {
public:
    FileJournal(std::filesystem::path path, std::function<std::int64_t()> clockMs);
    // Reads the file again.
    void reload();
    std::optional<std::string> failure() const override { return failure_; }
    const std::filesystem::path& path() const { return path_; }

protected:
    void change(const std::function<void(std::vector<Entry>&)>& edit) override;

private:
    std::filesystem::path path_;
    std::optional<std::string> failure_;
};

}  // namespace korvan::journal
