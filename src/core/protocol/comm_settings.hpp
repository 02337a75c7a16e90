#pragma once
// The PC's communication settings packed in one word, its decoding, the default word and the
// settings file "SETRX.$$$" (one "%d" integer, no line end, in the working directory).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/line_settings.hpp"

namespace korvan::protocol {

// bits 0 stop, 1 data, 2-3 parity, 4-6 baud index, 7 RTU, 8.. COM number
struct CommSettings {
    int commSettings = 36;
    bool settingsLoaded = false;
    // The settings file held no number at the last load: the next save writes it whatever the
    // word, or the file would stay unreadable and be reported at every start.
    bool fileHoldsNoNumber = false;
    // Decoded values; written by DecodeCommSettings (rtuMode also by the protocol window).
    int comNumber = 0;
    int baudRate = 9600;
    int dataBits = 7;
    int stopBits = 1;
    int parityIndex = 1;  // 0 none, 1 even, 2 odd, 3 only from a hand-edited file
    bool rtuMode = false;
    // How often a transfer (parameter set, program, menu) sends an item again after its request
    // failed, before it stops and names the item.
    int transferRetries = 3;
};

inline constexpr int kDefaultWordBase = 36;  // 9600 baud, even, 7 data bits, 1 stop bit, ASCII
inline constexpr int kBaudRates[5] = {2400, 4800, 9600, 19200, 38400};
inline constexpr const char* kSettingsFileName = "SETRX.$$$";

using PortPresent = std::array<bool, 13>;  // index n: COMn exists

void DecodeCommSettings(CommSettings& s);
int DefaultCommWord(const PortPresent& present);
int ComposeCommWord(int comNumber, int baudIndex, int parityIndex, int dataLenIndex, int stopBitIndex,
                    int formatIndex);
// Port parameters for a serial component. Parity index 3 keeps `previous`'s parity.
protocol::LineSettings PortLineSettings(const CommSettings& s, const protocol::LineSettings& previous);

// Parses the file's content the way "%d" does (leading blanks, optional sign, digits);
// nothing when no number is there or it does not fit an int.
std::optional<int> ParseSettingsText(std::string_view text);
std::string FormatSettingsText(int word);

// File access in `directory` (empty: working directory).
enum class LoadResult { Loaded, Missing, Garbage, Refused };
// Loaded: s.commSettings is replaced; Garbage: the file exists but holds no number, the word
// stays as it was; Missing: no file; Refused: something exists under the name but cannot be read
// (permissions, a FIFO, a device, a directory, far too large): the word stays as it was and
// `problem` says which file and why. settingsLoaded is true for Loaded, Garbage and Refused (a
// file exists); after Garbage and Refused the next save writes the file.
LoadResult LoadSettingsFile(CommSettings& s, const std::string& directory = {}, std::string* problem = nullptr);
// Writes the word; false when the file cannot be created or written.
bool WriteSettingsFile(int word, const std::string& directory = {});
// The save rule: when word differs, nothing was loaded or the file held no number, take the word
// and write the file.
// Returns false only when a write was needed and failed (the word is kept in memory anyway).
bool SaveCommSettings(CommSettings& s, int word, const std::string& directory = {});

// Port table. Names "COMn" (n one or two digits, below 13) mark portPresent[n]; the
// enumeration stops at the first name that starts with "COM" but has no valid number.
PortPresent PortPresentFromNames(const std::vector<std::string>& names);

}  // namespace korvan::protocol
