/*
 * Keeps the PC's serial settings as one packed int in CommSettings and moves it between that word,
 * its decoded fields, a port's LineSettings and a one-number text file. LoadSettingsFile fills
 * commSettings and sets the two flags that SaveCommSettings reads to decide whether a write is
 * needed. DecodeCommSettings must run after the word changes for the decoded fields to follow it,
 * and PortLineSettings reads only those fields.
 */
#include "protocol/comm_settings.hpp"

#include <cstdint>
#include <filesystem>
#include <limits>

#include "files/outside_file.hpp"
#include "files/save_file.hpp"

namespace korvan::protocol {
namespace {

// An empty directory gives the bare file name, which resolves against the working directory.
std::filesystem::path SettingsPath(const std::string& directory) {
    if (directory.empty()) return kSettingsFileName;
    return std::filesystem::path(directory) / kSettingsFileName;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The settings file is a handful of characters; anything far larger is not a settings file.
constexpr std::size_t kMaxSettingsFileBytes = 4096;

}  // namespace

void DecodeCommSettings(CommSettings& s) {
    // Example: the default word 36 gives COM0, bit 1 clear so 7 data bits, baud index 2 (9600),
    // parity index 1, bit 0 clear so 1 stop bit, bit 7 clear so ASCII.
    const int w = s.commSettings;
    s.comNumber = w >> 8;
    s.dataBits = (w & 0x02) ? 8 : 7;
    const int baudIndex = (w >> 4) & 0x07;
    // Indexes 5 to 7 have no table entry; baudRate then keeps its previous value.
    if (baudIndex < 5) s.baudRate = kBaudRates[baudIndex];
    s.parityIndex = (w >> 2) & 0x03;
    s.stopBits = (w & 0x01) + 1;
    s.rtuMode = (w & 0x80) != 0;
}

int DefaultCommWord(const PortPresent& present) {
    // The first present port wins: with COM1 and COM3 present the word is 36 + 256 = 292; with
    // none present, COM13 is used.
    for (std::size_t n = 0; n < present.size(); ++n)
        if (present[n]) return kDefaultWordBase + 256 * static_cast<int>(n);
    return 13 * 256 + kDefaultWordBase;
}

int ComposeCommWord(int comNumber, int baudIndex, int parityIndex, int dataLenIndex, int stopBitIndex,
                    int formatIndex) {
    // Packs each field at the bit DecodeCommSettings reads it from; nothing is masked, so each
    // index must fit its field. Example: COM2, baud 3, parity 0, data 1, stop 0, RTU 1 gives 512 +
    // 48 + 2 + 128 = 690.
    return comNumber * 256 + baudIndex * 16 + parityIndex * 4 + dataLenIndex * 2 + stopBitIndex + formatIndex * 128;
}

protocol::LineSettings PortLineSettings(const CommSettings& s, const protocol::LineSettings& previous) {
    // Starting from previous is what keeps its parity when the index is 3.
    protocol::LineSettings line = previous;
    line.baudRate = s.baudRate;
    line.dataBits = s.dataBits;
    line.stopBits = s.stopBits;
    switch (s.parityIndex) {
        case 0: line.parity = protocol::Parity::None; break;
        case 1: line.parity = protocol::Parity::Even; break;
        case 2: line.parity = protocol::Parity::Odd; break;
        default: break;  // a hand-edited word: the port keeps what it had
    }
    return line;
}

std::optional<int> ParseSettingsText(std::string_view text) {
    std::size_t pos = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (pos < text.size() && isSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    if (pos >= text.size() || !IsDigit(text[pos])) return std::nullopt;
    // A number outside int cannot be a settings word; treat it as no number rather than wrap it
    // into some other port and line.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t value = 0;
    // Digits end at the first non-digit, so "  -12abc" yields -12.
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > kLimit) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return std::nullopt;
    return static_cast<int>(value);
}

std::string FormatSettingsText(int word) { return std::to_string(word); }

LoadResult LoadSettingsFile(CommSettings& s, const std::string& directory, std::string* problem) {
    const files::OutsideFile file = files::ReadOutsideFile(SettingsPath(directory), kMaxSettingsFileBytes);
    // Cleared before any outcome, so Missing and Loaded never keep an earlier load's flag.
    s.fileHoldsNoNumber = false;
    if (file.status == files::ReadStatus::Missing) {
        s.settingsLoaded = false;
        return LoadResult::Missing;
    }
    s.settingsLoaded = true;
    if (file.status != files::ReadStatus::Ok) {
        s.fileHoldsNoNumber = true;
        if (problem) *problem = file.message;
        return LoadResult::Refused;
    }
    const std::optional<int> word = ParseSettingsText(file.bytes);
    if (!word) {
        s.fileHoldsNoNumber = true;
        return LoadResult::Garbage;
    }
    s.commSettings = *word;
    return LoadResult::Loaded;
}

bool WriteSettingsFile(int word, const std::string& directory) {
    // The SaveWholeFile result is inverted: a false or zero result from it is reported as a
    // successful write.
    return !files::SaveWholeFile(SettingsPath(directory), FormatSettingsText(word));
}

bool SaveCommSettings(CommSettings& s, int word, const std::string& directory) {
    if (word == s.commSettings && s.settingsLoaded && !s.fileHoldsNoNumber) return true;
    s.commSettings = word;
    const bool written = WriteSettingsFile(word, directory);
    // Cleared only on success, so after a failed write the next save of the same word tries again.
    if (written) s.fileHoldsNoNumber = false;
    return written;
}

PortPresent PortPresentFromNames(const std::vector<std::string>& names) {
    PortPresent present{};
    for (const std::string& name : names) {
        // Example: "COM12" marks index 12, "COM13" and "COM123" are skipped, "COMX" ends the scan,
        // "LPT1" is skipped.
        if (name.size() < 3 || name.compare(0, 3, "COM") != 0) continue;
        if (name.size() != 4 && name.size() != 5) continue;
        int n = 0;
        for (std::size_t i = 3; i < name.size(); ++i) {
            // Only digits count as a port number: a sign or anything else is a failed conversion,
            // which ends the enumeration (and can never index outside the table).
            if (!IsDigit(name[i])) return present;
            n = n * 10 + (name[i] - '0');
        }
        // Two digits can reach 99; only indexes below the table size of 13 are marked.
        if (n < static_cast<int>(present.size())) present[static_cast<std::size_t>(n)] = true;
    }
    return present;
}

}  // namespace korvan::protocol
