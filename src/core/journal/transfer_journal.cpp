/*
 * Turns journal entries into TAB-separated lines and back. FormatLine writes one Entry; ParseLine
 * checks every field and drops the whole line when any check fails; ParseJournal and FormatJournal
 * do the same for a whole text. PutInto and RemoveFrom keep at most one entry per transfer, as
 * sameTransfer defines it. FileJournal wraps each put or remove in change: it reads the file
 * again, applies the edit to what it read, saves the whole text, and keeps any read or save
 * problem in failure_.
 */
#include "journal/transfer_journal.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <utility>

#include "files/outside_file.hpp"
#include "files/save_file.hpp"
#include "text/display_text.hpp"

namespace korvan::journal {
namespace {

constexpr char kTab = '\t';
// Fields stops splitting once it has one field more than this, so an overlong line comes out with
// 11 fields and ParseLine refuses it.
constexpr std::size_t kFieldCount = 10;
constexpr int kMaxAddress = 247;
constexpr const char* kHeader = "# korvan: write transfers that did not finish (one a line, fields separated by TAB)";

struct KindNames {
    Kind kind;
    std::string_view token;
    std::string_view name;
};
constexpr std::array<KindNames, 5> kKinds{{
    {Kind::Download, "download", "参数下载"},
    {Kind::Broadcast, "broadcast", "参数广播"},
    {Kind::ProgramWrite, "program-write", "程序写入"},
    {Kind::MenuWrite, "menu-write", "选单写入"},
    {Kind::FirmwareUpdate, "firmware-update", "轫体更新"},
}};

struct StateNames {
    State state;
    std::string_view token;
};
// FormatLine indexes this array by static_cast<size_t>(state), so its order must stay Running,
// Failed, Cancelled as in enum State.
constexpr std::array<StateNames, 3> kStates{{{State::Running, "running"}, {State::Failed, "failed"}, {State::Cancelled, "cancelled"}}};

// The backslash is escaped too, so Unescape can always tell an escape from a literal character:
// "a<TAB>b\" becomes "a\tb\\".
std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// A trailing lone backslash or an unknown escape such as "\x" gives nullopt, and ParseLine then
// refuses the line.
std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return std::nullopt;
        }
    }
    return out;
}

// A decimal number of digits only (no sign, no blanks) within `max`.
template <typename T>
std::optional<T> Decimal(std::string_view text, T max) {
    // Ten digits are enough for UINT32_MAX (4294967295). from_chars into an unsigned value accepts
    // no sign, and leading zeros pass: "007" gives 7.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > static_cast<std::uint64_t>(max)) return std::nullopt;
    return static_cast<T>(value);
}

// "YYYY-MM-DDTHH:MM:SSZ" with a date and time that exist.
bool IsUtcText(std::string_view text) {
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
    }
    // The shape check above has already made these fields digits of at most four characters, so
    // Decimal cannot fail here and the dereference holds.
    const auto number = [&](std::size_t at, std::size_t n) { return *Decimal<int>(text.substr(at, n), 9999); };
    const std::chrono::year_month_day date{std::chrono::year(number(0, 4)), std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                           std::chrono::day(static_cast<unsigned>(number(8, 2)))};
    // date.ok() refuses days that do not exist, such as February 30. Seconds stop at 59, so a leap
    // second "60" is refused.
    return date.ok() && number(11, 2) < 24 && number(14, 2) < 60 && number(17, 2) < 60;
}

// "DONE/COUNT" with DONE <= COUNT.
std::optional<std::pair<int, int>> Progress(std::string_view text) {
    // Only the first slash splits the text: "3/4/5" leaves "4/5" as COUNT, which Decimal refuses.
    // "5/4" fails because DONE > COUNT.
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto done = Decimal<int>(text.substr(0, slash), kMaxItems);
    const auto count = Decimal<int>(text.substr(slash + 1), kMaxItems);
    if (!done || !count || *done > *count) return std::nullopt;
    return std::pair{*done, *count};
}

// Empty fields are kept: "a<TAB><TAB>b" gives three fields, the middle one empty, and a trailing
// TAB gives an empty last field.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find(kTab, start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos || fields.size() > kFieldCount) return fields;
        start = tab + 1;
    }
}

// A replaced entry keeps its place in the list, so the order of first appearance holds.
void PutInto(std::vector<Entry>& entries, const Entry& entry) {
    const auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.sameTransfer(entry); });
    if (same == entries.end()) entries.push_back(entry);
    else *same = entry;
}

void RemoveFrom(std::vector<Entry>& entries, const Entry& entry) {
    std::erase_if(entries, [&](const Entry& e) { return e.sameTransfer(entry); });
}

}  // namespace

// An unknown Kind gives an empty view.
std::string_view KindToken(Kind kind) {
    for (const KindNames& k : kKinds)
        if (k.kind == kind) return k.token;
    return {};
}

std::string_view KindName(Kind kind) {
    for (const KindNames& k : kKinds)
        if (k.kind == kind) return k.name;
    return {};
}

std::string FormatLine(const Entry& e) {
    // Any model byte outside 'A'..'Z', 0 included, is written as '-'. ParseLine reads '-' back as
    // 0.
    const std::string model = e.model >= 'A' && e.model <= 'Z' ? std::string(1, static_cast<char>(e.model)) : "-";
    std::string line;
    // The field order here must match the indices f[0]..f[9] that ParseLine reads.
    for (const std::string& field :
         {std::string(KindToken(e.kind)), Escape(e.port), std::to_string(e.address), model, std::to_string(e.version), e.started,
          std::to_string(e.done) + "/" + std::to_string(e.count), std::string(kStates[static_cast<std::size_t>(e.state)].token),
          Escape(e.file), Escape(e.reason)}) {
        line += field;
        line += kTab;
    }
    // Drops the TAB after the last field. The line always holds ten fields, so it is never empty
    // here.
    line.pop_back();
    return line;
}

std::optional<Entry> ParseLine(std::string_view line) {
    // The CR is removed first, so lines of a CRLF file parse like LF ones.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') return std::nullopt;
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() != kFieldCount) return std::nullopt;
    Entry e;
    const auto kind = std::find_if(kKinds.begin(), kKinds.end(), [&](const KindNames& k) { return k.token == f[0]; });
    const auto state = std::find_if(kStates.begin(), kStates.end(), [&](const StateNames& s) { return s.token == f[7]; });
    const auto port = Unescape(f[1]);
    const auto address = Decimal<int>(f[2], kMaxAddress);
    const auto version = Decimal<std::uint32_t>(f[4], UINT32_MAX);
    const auto progress = Progress(f[6]);
    const auto file = Unescape(f[8]);
    const auto reason = Unescape(f[9]);
    const bool modelOk = f[3] == "-" || (f[3].size() == 1 && f[3][0] >= 'A' && f[3][0] <= 'Z');
    // An empty port or address 0 is refused as well, which keeps ADDRESS within 1..247.
    if (kind == kKinds.end() || state == kStates.end() || !port || port->empty() || !address || *address == 0 || !version ||
        !progress || !file || !reason || !modelOk || !IsUtcText(f[5]))
        return std::nullopt;
    e.kind = kind->kind;
    e.port = *port;
    e.address = *address;
    e.model = f[3] == "-" ? 0 : static_cast<std::uint8_t>(f[3][0]);
    e.version = *version;
    e.started = std::string(f[5]);
    e.done = progress->first;
    e.count = progress->second;
    e.state = state->state;
    e.file = *file;
    e.reason = *reason;
    return e;
}

// Lines are split at LF only, and malformed ones are skipped. When two lines describe the same
// transfer, the later one wins through PutInto.
std::vector<Entry> ParseJournal(std::string_view text) {
    std::vector<Entry> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (auto e = ParseLine(text.substr(0, end))) PutInto(entries, *e);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return entries;
}

std::string FormatJournal(const std::vector<Entry>& entries) {
    // The header line starts with '#', so ParseLine skips it on reading.
    std::string text = std::string(kHeader) + "\n";
    for (const Entry& e : entries) text += FormatLine(e) + "\n";
    return text;
}

std::string NoticeText(const Entry& e) {
    const char* how = e.state == State::Running ? "未完成" : e.state == State::Failed ? "失败" : "已取消";
    std::string when = e.started;
    // A started value of the 20-character shape "YYYY-MM-DDTHH:MM:SSZ" is shown as "YYYY-MM-DD
    // HH:MM:SS UTC". Any other length is shown as it is.
    if (when.size() == 20) when = when.substr(0, 10) + " " + when.substr(11, 8) + " UTC";
    std::string text = "上次的" + std::string(KindName(e.kind)) + how + " (地址 " + std::to_string(e.address) + ", " + when +
                       ", 已写入 " + std::to_string(e.done) + "/" + std::to_string(e.count) + " 项";
    // FILE and REASON pass through text::EscapeText before they are shown. REASON is added only to
    // a failed entry.
    if (!e.file.empty()) text += ", 档案 " + text::EscapeText(e.file);
    text += ")";
    if (e.state == State::Failed && !e.reason.empty()) text += ": " + text::EscapeText(e.reason);
    return text;
}

// Matches the exact port text and address, across every kind.
std::vector<Entry> EntriesFor(const Journal& journal, const std::string& port, int address) {
    std::vector<Entry> found;
    for (const Entry& e : journal.entries())
        if (e.port == port && e.address == address) found.push_back(e);
    return found;
}

// Goes through change, so a FileJournal reads the file before the edit and saves it after.
void MemoryJournal::put(const Entry& entry) {
    change([&](std::vector<Entry>& entries) { PutInto(entries, entry); });
}

void MemoryJournal::remove(const Entry& entry) {
    change([&](std::vector<Entry>& entries) { RemoveFrom(entries, entry); });
}

FileJournal::FileJournal(std::filesystem::path path, std::function<std::int64_t()> clockMs)
    : MemoryJournal(std::move(clockMs)), path_(std::move(path)) {
    // The file is loaded at once, so entries() reflects it before the first change.
    reload();
}

void FileJournal::reload() {
    const files::OutsideFile file = files::ReadOutsideFile(path_, kMaxJournalBytes);
    // Any status other than Ok leaves the entries empty. A missing file is no failure, since there
    // may be no journal yet.
    entries_ = file.status == files::ReadStatus::Ok ? ParseJournal(file.bytes) : std::vector<Entry>{};
    if (file.status != files::ReadStatus::Ok && file.status != files::ReadStatus::Missing) failure_ = file.message;
}

void FileJournal::change(const std::function<void(std::vector<Entry>&)>& edit) {
    // failure_ is cleared first, so failure() speaks only of this change. A read failure that
    // reload records stays recorded even when the save then succeeds.
    failure_.reset();
    reload();
    edit(entries_);
    // A non-empty result from SaveWholeFile names why the save failed, and that reason replaces
    // any earlier failure.
    if (auto failed = files::SaveWholeFile(path_, FormatJournal(entries_))) failure_ = std::move(failed);
}

}  // namespace korvan::journal
