/*
 * Simulates one controller that answers Modbus request bodies. handle() checks the address, brings
 * the process model up to the request time, and then dispatches to read() or write(). Each
 * register is looked up first among the register blocks, in the order they were added, and then in
 * the sorted register map. A map entry either keeps its value in the 256 parameter bytes or the
 * words map, or computes it live from the process, the program run or protection state. Writes
 * pass writeRegister's checks before act() runs their command. Communication-settings changes wait
 * in pendingSettings_ until the bus calls applyPendingSettings().
 */
#include "sim/controller.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "sim/menu_memory.hpp"
#include "sim/program_memory.hpp"

namespace korvan::sim {
namespace {

using namespace regflag;

// Big-endian word at body[at] and body[at + 1]: the bytes 0x12, 0x34 give 0x1234. The caller must
// ensure at + 1 is inside the span.
std::uint16_t Word(std::span<const std::uint8_t> body, std::size_t at) {
    return static_cast<std::uint16_t>(body[at] << 8 | body[at + 1]);
}

// Position of the lowest set bit of the mask, so mask 0x30 gives 4. An empty mask gives 0 rather
// than the 16 that countr_zero would return.
int Shift(std::uint16_t mask) { return mask == 0 ? 0 : std::countr_zero(static_cast<unsigned>(mask)); }

// Clamps into the int16 range first, then rounds to the nearest integer and returns the
// two's-complement bits. So -12.6 gives 0xFFF3, and 40000.0 gives 0x7FFF.
std::uint16_t ToWord(double value) {
    const long v = std::lround(std::clamp(value, -32768.0, 32767.0));
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
}

bool Contains(std::span<const std::uint16_t> regs, std::uint16_t r) {
    return std::find(regs.begin(), regs.end(), r) != regs.end();
}

// RX7 remote input types ("0~20mA", "4~20mA", "0~5V", "1~5V", "0~10V"): the span in thousandths.
struct RemoteSpan {
    double low, high;
};
constexpr RemoteSpan kRemoteSpans[] = {{0, 20000}, {4000, 20000}, {0, 5000}, {1000, 5000}, {0, 10000}};

// What auto-tuning leaves in the PID registers: values that suit the simulated process.
constexpr std::array<std::uint16_t, 3> kTunedPid = {160, 150, 38};

// Heater currents at full output, tenths of an ampere.
constexpr double kHeaterCurrentFull = 150.0;

// Baud rates by the code of bits 4..6 of the RX5 settings byte.
constexpr int kBaudByCode[] = {2400, 4800, 9600, 19200, 38400};

// Fixed constant XOR the family in bits 8 and up XOR the address in the low byte, so runs are
// reproducible for each family/address pair. Addresses below 256 cannot collide with the family
// bits.
std::uint64_t DefaultSeed(Family family, int address) {
    return Mix64(0x4B6F7276616E0000ull ^ (static_cast<std::uint64_t>(family) << 8) ^ static_cast<std::uint64_t>(address));
}

}  // namespace

int ModelNumber(Family family) { return Traits(family).modelNumber; }

// Layout: bit 7 is 7 data bits, bits 4..6 the baud code, bits 2..3 the parity (0 none, 1 even, 2
// odd), bit 1 RTU, bit 0 one stop bit. A baud rate not in kBaudByCode falls back to code 2.
// Example: 9600 8N1 RTU gives 0x20 | 0x02 | 0x01 = 0x23.
std::uint8_t EncodeLineSettings(const protocol::LineConfig& line) {
    int baudCode = 2;
    for (int i = 0; i < 5; ++i)
        if (kBaudByCode[i] == line.line.baudRate) baudCode = i;
    const int parity = line.line.parity == protocol::Parity::None ? 0 : line.line.parity == protocol::Parity::Even ? 1 : 2;
    return static_cast<std::uint8_t>((line.line.dataBits == 7 ? 0x80 : 0) | baudCode << 4 | parity << 2 |
                                     (line.framing == protocol::Framing::Rtu ? 0x02 : 0) |
                                     (line.line.stopBits == 1 ? 0x01 : 0));
}

// Inverse of EncodeLineSettings. Baud codes 5..7 and parity 3 are refused, and a clear bit 0 means
// two stop bits. So 0x23 decodes back to 9600, 8 data bits, no parity, one stop bit, RTU.
std::optional<protocol::LineConfig> DecodeLineSettings(std::uint8_t settings) {
    const int baudCode = (settings >> 4) & 0x07;
    const int parity = (settings >> 2) & 0x03;
    if (baudCode > 4 || parity > 2) return std::nullopt;
    protocol::LineConfig line;
    line.line.baudRate = kBaudByCode[baudCode];
    line.line.dataBits = (settings & 0x80) ? 7 : 8;
    line.line.parity = parity == 0 ? protocol::Parity::None : parity == 1 ? protocol::Parity::Even : protocol::Parity::Odd;
    line.line.stopBits = (settings & 0x01) ? 1 : 2;
    line.framing = (settings & 0x02) ? protocol::Framing::Rtu : protocol::Framing::Ascii;
    // RTU frames are bytes: a controller cannot take them with 7 data bits.
    if (line.framing == protocol::Framing::Rtu && line.line.dataBits == 7) return std::nullopt;
    return line;
}

// Order matters: the bytes and words are filled before settle(), because processInputs() reads the
// stored registers. The process therefore starts settled at the factory settings.
Controller::Controller(Family family, int address, const protocol::LineConfig& line)
    : family_(family), address_(address), line_(line), traits_(Traits(family)), map_(RegisterMap(family)) {
    bytes_ = InitialParameterBytes(family);
    for (const RegisterDef& d : map_)
        if (d.store == Store::Word) words_[d.reg] = static_cast<std::uint16_t>(d.initial);
    setSeed(DefaultSeed(family, address));
    process_.settle(processInputs());

    // The RX7 program memory is added before the menu block, so it answers for any register both
    // claim. programs_ is taken before ownership moves into blocks_, and blocks_ keeps the object
    // alive.
    if (family == Family::RX7) {
        auto programs = std::make_unique<Rx7ProgramMemory>();
        programs_ = programs.get();
        addBlock(std::move(programs));
        addBlock(std::make_unique<MenuMemory>());
    } else {
        // The small family keeps its program header in parameter bytes 231..255, where the dump
        // register finds it.
        auto programs = std::make_unique<SmallProgramMemory>(
            ParameterBytes{[this](int i) { return parameterByte(i); }, [this](int i, std::uint8_t v) { setParameterByte(i, v); }});
        programs_ = programs.get();
        addBlock(std::move(programs));
    }
    // Only RX2 and RX5 get a loader. An RX2 enters it at power-up and listens beside Modbus until
    // stopLoader(). An RX5 enters it only through the start writes seen in write().
    if (family == Family::RX2 || family == Family::RX5) loader_ = std::make_unique<Loader>();
    if (family == Family::RX2) loader_->enter();
}

Controller::~Controller() = default;

void Controller::setSeed(std::uint64_t seed) {
    // One seed drives both the noise and the fault draws. The fault stream is mixed with a
    // constant, so the two sequences differ.
    process_.setNoise(seed, ProcessModel::kNoiseTenths);
    faultRandom_.reseed(Mix64(seed ^ 0xFA17ull));
}

// --- the register map ---------------------------------------------------------------------------

const RegisterDef* Controller::def(std::uint16_t r) const {
    // Binary search, which requires map_ to stay sorted by reg; setReg inserts at the lower_bound
    // position to keep that. Returns null for a register the map lacks.
    auto it = std::lower_bound(map_.begin(), map_.end(), r, [](const RegisterDef& d, std::uint16_t x) { return d.reg < x; });
    return it != map_.end() && it->reg == r ? &*it : nullptr;
}

RegisterBlock* Controller::block(std::uint16_t r) const {
    // Linear scan in the order the blocks were added; the first owner wins.
    for (const auto& b : blocks_)
        if (b->owns(r)) return b.get();
    return nullptr;
}

void Controller::addBlock(std::unique_ptr<RegisterBlock> block) {
    if (block) blocks_.push_back(std::move(block));
}

bool Controller::hasReg(std::uint16_t r) const { return block(r) != nullptr || def(r) != nullptr; }

// Reads the raw stored word without live values. Word is 0 if never stored. Byte sign-extends when
// flagged, so 0xF6 gives 0xFFF6. Pair is big-endian over two slots. Field is masked and shifted
// down, so byte 0x5A with mask 0x30 gives 1. Alias takes a field of another register's stored
// word.
std::uint16_t Controller::storeValue(const RegisterDef& d) const {
    switch (d.store) {
        case Store::None: return 0;
        case Store::Word: {
            auto it = words_.find(d.reg);
            return it == words_.end() ? 0 : it->second;
        }
        case Store::Byte: {
            const std::uint8_t b = bytes_[d.slot];
            return (d.flags & kSignedByte) ? static_cast<std::uint16_t>(static_cast<std::int8_t>(b)) : b;
        }
        case Store::Pair: return static_cast<std::uint16_t>(bytes_[d.slot] << 8 | bytes_[d.slot2]);
        case Store::Field: return static_cast<std::uint16_t>((bytes_[d.slot] & d.mask) >> Shift(d.mask));
        case Store::Alias: {
            const RegisterDef* target = def(d.target);
            return target ? static_cast<std::uint16_t>((storeValue(*target) & d.mask) >> Shift(d.mask)) : 0;
        }
    }
    return 0;
}

// Word and Byte keep every bit outside writeMask. Field shifts the value into the mask and drops
// the bits that overflow: byte 0x5A, mask 0x30, value 2 gives 0x4A | 0x20 = 0x6A. Alias reads,
// modifies and writes its target the same way.
void Controller::storeWrite(const RegisterDef& d, std::uint16_t value) {
    switch (d.store) {
        case Store::None: break;
        case Store::Word: {
            std::uint16_t& w = words_[d.reg];
            w = static_cast<std::uint16_t>((w & ~d.writeMask) | (value & d.writeMask));
            break;
        }
        case Store::Byte: {
            std::uint8_t& b = bytes_[d.slot];
            b = static_cast<std::uint8_t>((b & ~d.writeMask) | (value & d.writeMask));
            break;
        }
        case Store::Pair:
            bytes_[d.slot] = static_cast<std::uint8_t>(value >> 8);
            bytes_[d.slot2] = static_cast<std::uint8_t>(value);
            break;
        case Store::Field:
            bytes_[d.slot] = static_cast<std::uint8_t>((bytes_[d.slot] & ~d.mask) | ((value << Shift(d.mask)) & d.mask));
            break;
        case Store::Alias:
            if (const RegisterDef* target = def(d.target)) {
                const std::uint16_t old = storeValue(*target);
                storeWrite(*target, static_cast<std::uint16_t>((old & ~d.mask) | ((value << Shift(d.mask)) & d.mask)));
            }
            break;
    }
}

// The limit is compared as an unsigned word, before the range of the store. A signed byte also
// takes 0xFF80..0xFFFF (-128..-1), but only when the limit reaches that word. Field and Alias take
// up to the mask shifted down, so mask 0x30 allows 0..3.
bool Controller::fits(const RegisterDef& d, std::uint16_t value) const {
    if (value > d.limit) return false;
    switch (d.store) {
        case Store::Byte: return value <= 0xFF || ((d.flags & kSignedByte) && value >= 0xFF80);
        case Store::Field:
        case Store::Alias: return value <= (d.mask >> Shift(d.mask));
        default: return true;
    }
}

// A trait register number of 0 marks a register the family lacks, and reads as 0. The result is
// signed, so signed bytes come back negative.
std::int16_t Controller::stored(std::uint16_t r) const {
    if (r == 0) return 0;
    const RegisterDef* d = def(r);
    return d ? static_cast<std::int16_t>(storeValue(*d)) : 0;
}

std::uint16_t Controller::live(const RegisterDef& d) const {
    const auto& p = process_;
    switch (d.live) {
        case Live::None: return storeValue(d);
        case Live::ProcessValue:
            // Families other than RX1 show a sensor error in place of the PV, as 0x8000 with the
            // error code in the low byte.
            if (pvError_ != 0 && family_ != Family::RX1) return static_cast<std::uint16_t>(0x8000 | pvError_);
            return ToWord(p.pvWord());
        case Live::Output1: return ToWord(p.output(0));
        case Live::Output2: return ToWord(p.output(1));
        // Outputs are in tenths of a percent, so 1000 is full output and shows here as 100.
        case Live::Output1Whole: return ToWord(p.output(0) / 10.0);
        case Live::LedBits: {
            const LedLayout& led = traits_.led;
            int bits = 0;
            // A bit position below zero marks a lamp the family does not have.
            auto set = [&bits](int bit, bool on) {
                if (bit >= 0 && on) bits |= 1 << bit;
            };
            for (int i = 0; i < 3; ++i) set(led.alarm[static_cast<std::size_t>(i)], p.alarm(i));
            const int unit = stored(traits_.unit);
            set(led.degC, unit == 1);
            set(led.degF, unit == 0);
            set(led.out1, p.output(0) > 0);
            set(led.out2, p.output(1) > 0);
            set(led.tuning, p.autoTuning());
            return static_cast<std::uint16_t>(bits);
        }
        case Live::ProgramActive: return programActive() ? 1 : 0;
        case Live::ProgramBit:
            return static_cast<std::uint16_t>((storeValue(d) & ~0x20) | (programActive() ? 0x20 : 0));
        case Live::ProgramSeconds: return run_.running() ? static_cast<std::uint16_t>(run_.remainingSeconds(*programs_)) : 0;
        case Live::ProgramMinutes: return run_.running() ? static_cast<std::uint16_t>(run_.remainingSeconds(*programs_) / 60) : 0;
        case Live::ProgramStep: return run_.state() != ProgramRun::State::Idle ? static_cast<std::uint16_t>(run_.step()) : 0;
        case Live::ProgramPattern: return run_.state() != ProgramRun::State::Idle ? static_cast<std::uint16_t>(run_.program()) : 0;
        case Live::WorkingSetValue: return ToWord(effectiveSetValue());
        case Live::ColdJunction: return ToWord(p.coldJunctionWord());
        // The PV error code is kept in the low byte only: setPvError masks it with 0xFF.
        case Live::ColdJunctionMillivolt: return ToWord(p.coldJunctionWord() * 0.04);  // type K: 0.04 mV a degree
        case Live::InputRaw: return static_cast<std::uint16_t>(std::clamp(8000.0 + 4.0 * p.pv(), 0.0, 65535.0));
        case Live::PvErrorCode: return static_cast<std::uint16_t>(pvError_);
        case Live::HeaterCurrent1:
            // The current needs hardware option bit 0 for output 1, bit 3 for output 2, and bit 1
            // for the remote input. Half output (500) gives 500 * 150 / 1000 = 75 tenths of an
            // ampere.
            return (stored(traits_.hardwareOptions) & 0x01) ? ToWord(p.output(0) * kHeaterCurrentFull / 1000.0) : 0;
        case Live::HeaterCurrent2:
            return (stored(traits_.hardwareOptions) & 0x08) ? ToWord(p.output(1) * kHeaterCurrentFull / 1000.0) : 0;
        case Live::RemoteInput:
            return (stored(traits_.hardwareOptions) & 0x02) ? static_cast<std::uint16_t>(remoteInput_) : 0;
        case Live::PeakHigh: return ToWord(p.peakHigh());
        case Live::PeakLow: return ToWord(p.peakLow());
        // Access code in bits 3..6, password flags in bits 0..2; setProtection already masks both.
        case Live::Protection: return static_cast<std::uint16_t>((accessCode_ & 0x0F) << 3 | (passwordFlags_ & 0x07));
    }
    return 0;
}

std::uint16_t Controller::peekDef(const RegisterDef& d) const {
    switch (d.action) {
        // High byte is the index and low byte is the byte there: index 5 holding 0x2A reads
        // 0x052A.
        case Action::Dump: return static_cast<std::uint16_t>(dumpIndex_ << 8 | bytes_[static_cast<std::size_t>(dumpIndex_)]);
        case Action::DecimalPoint:
            // Linear inputs keep their decimal point in a byte of its own; temperature inputs have
            // none or one decimal, a flag of the configuration byte.
            return bytes_[14] >= 13 ? bytes_[52] : static_cast<std::uint16_t>((bytes_[12] >> 4) & 1);
        // Shows the current address and line, not a pending change.
        case Action::CommSettings: return static_cast<std::uint16_t>((address_ & 0xFF) << 8 | EncodeLineSettings(line_));
        case Action::Synchronisation: return synchronisation_ ? 1 : 0;
        default: return live(d);
    }
}

std::uint16_t Controller::readDef(const RegisterDef& d, bool sideEffects) {
    const std::uint16_t value = peekDef(d);
    // Only the dump advances on a read, wrapping from 255 back to 0; every other read leaves the
    // state as it is.
    if (sideEffects && d.action == Action::Dump) dumpIndex_ = (dumpIndex_ + 1) & 0xFF;
    return value;
}

std::uint16_t Controller::reg(std::uint16_t r) const {
    if (block(r)) return 0;  // a block's read may have side effects; ask it through a request
    const RegisterDef* d = def(r);
    return d ? peekDef(*d) : 0;
}

void Controller::setReg(std::uint16_t r, std::uint16_t value) {
    const RegisterDef* d = def(r);
    // An unknown register gets a plain entry at its sorted place, so def() keeps working on it.
    if (!d) {
        RegisterDef plain;
        plain.reg = r;
        auto at = std::lower_bound(map_.begin(), map_.end(), r, [](const RegisterDef& x, std::uint16_t y) { return x.reg < y; });
        map_.insert(at, plain);
        words_[r] = value;
        return;
    }
    // A PV write moves the process itself; nothing is stored.
    if (d->live == Live::ProcessValue) {
        process_.setPv(static_cast<std::int16_t>(value));
        process_.settle(processInputs());
        return;
    }
    if (d->store == Store::Word) words_[r] = value;  // past the write mask too
    else storeWrite(*d, value);
    // Settling applies the new setting to the process at once, without waiting for a request.
    process_.settle(processInputs());
}

const std::map<std::uint16_t, std::uint16_t>& Controller::registers() const {
    // The snapshot is rebuilt on each call, so the returned reference shows the state of the
    // latest call. Map registers that a block owns show 0, because reg() does not ask blocks.
    snapshot_.clear();
    for (const RegisterDef& d : map_) snapshot_[d.reg] = reg(d.reg);
    return snapshot_;
}

std::uint8_t Controller::parameterByte(int index) const {
    return index >= 0 && index < 256 ? bytes_[static_cast<std::size_t>(index)] : 0;
}

void Controller::setParameterByte(int index, std::uint8_t value) {
    if (index >= 0 && index < 256) bytes_[static_cast<std::size_t>(index)] = value;
}

// A family without the register reads 0 here, so writes without kCommWrite or kAlwaysWritable are
// refused.
bool Controller::commWriteEnabled() const { return (stored(traits_.commWrite) & 1) != 0; }

void Controller::setProtection(int accessCode, int passwordFlags) {
    // Masked to the widths the Protection word shows.
    accessCode_ = accessCode & 0x0F;
    passwordFlags_ = passwordFlags & 0x07;
}

void Controller::setPassword(int level, std::uint16_t password) {
    // Levels outside 1..3 are ignored.
    if (level >= 1 && level <= 3) passwords_[static_cast<std::size_t>(level - 1)] = password;
}

// --- commands -------------------------------------------------------------------------------------

void Controller::factoryReset() {
    // Every parameter back to its factory value; the line settings and the protection stay, so
    // the PC can still reach the controller.
    bytes_ = InitialParameterBytes(family_);
    // Only words already present are reset; count() avoids creating entries for words never
    // stored.
    for (const RegisterDef& d : map_)
        if (d.store == Store::Word && words_.count(d.reg)) words_[d.reg] = static_cast<std::uint16_t>(d.initial);
    process_.stopAutoTuning();
}

// Only registers flagged kAdjustment are reset. Words take their initial value whole. The other
// stores go through storeWrite, so their write masks still apply.
void Controller::clearAdjustments() {
    for (const RegisterDef& d : map_)
        if (d.flags & kAdjustment) {
            if (d.store == Store::Word) words_[d.reg] = static_cast<std::uint16_t>(d.initial);
            else storeWrite(d, static_cast<std::uint16_t>(d.initial));
        }
}

// Runs the effect of a write that has passed every check. Returns an exception code, or nullopt
// when it is done.
std::optional<std::uint8_t> Controller::act(const RegisterDef& d, std::uint16_t value) {
    switch (d.action) {
        case Action::None:
        case Action::Unlock: storeWrite(d, value); return std::nullopt;
        case Action::AutoTune:
            storeWrite(d, value);
            // Any value other than 1 stops tuning.
            if (value == 1) process_.startAutoTuning();
            else process_.stopAutoTuning();
            return std::nullopt;
        case Action::FactoryReset: factoryReset(); return std::nullopt;
        case Action::ClearAdjustments: clearAdjustments(); return std::nullopt;
        // High byte picks the byte and low byte is its new value, so 0x0C05 sets byte 12 to 5. The
        // dump index does not move.
        case Action::Dump: bytes_[value >> 8] = static_cast<std::uint8_t>(value); return std::nullopt;
        case Action::DecimalPoint:
            if (bytes_[14] >= 13) bytes_[52] = static_cast<std::uint8_t>(value);
            else if (value > 1) return kExceptionIllegalValue;
            else bytes_[12] = static_cast<std::uint8_t>((bytes_[12] & ~0x10) | (value << 4));
            return std::nullopt;
        case Action::CommSettings: {
            const int address = value >> 8;
            const auto line = DecodeLineSettings(static_cast<std::uint8_t>(value));
            // Both the address (1..247) and the settings byte must be valid, or nothing changes.
            // Valid settings wait for applyPendingSettings().
            if (address < 1 || address > 247 || !line) return kExceptionIllegalValue;
            pendingSettings_ = Settings{address, *line};
            return std::nullopt;
        }
        case Action::Synchronisation:
            if (value > 1) return kExceptionIllegalValue;
            synchronisation_ = value == 1;
            return std::nullopt;
        case Action::Password: {
            // The password of level n + 1 opens the controller down to level n; a wrong one changes nothing.
            static constexpr int kCodeAfter[] = {kRx5NoProtection, 4, 2};
            // A register below the base wraps to a huge unsigned n, which fails the n < 3 test.
            const auto n = static_cast<std::size_t>(d.reg - 0x106B);
            if (n < 3 && value == passwords_[n]) accessCode_ = kCodeAfter[n];
            return std::nullopt;
        }
        case Action::PasswordSwitch: {
            const auto n = static_cast<std::size_t>(d.reg - 0x106E);
            // A correct password toggles that level's flag bit, so a second write turns it back.
            if (n < 3 && value == passwords_[n]) passwordFlags_ ^= 1 << n;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void Controller::applyPendingSettings() {
    // Settings are applied once, then cleared.
    if (!pendingSettings_) return;
    address_ = pendingSettings_->address;
    line_ = pendingSettings_->line;
    pendingSettings_.reset();
}

// --- the process ----------------------------------------------------------------------------------

double Controller::effectiveSetValue() const {
    // A program that runs, or has ended and holds its last set point, sets the value itself.
    if (run_.state() != ProgramRun::State::Idle && programs_) return run_.setPoint(*programs_);
    // The stored set value is used unless remote SV applies. Remote SV needs an SV-mode register
    // on this family, SV mode 3, and hardware option bit 1.
    const double sv = stored(traits_.setValue);
    if (traits_.svMode == 0 || stored(traits_.svMode) != 3 || !(stored(traits_.hardwareOptions) & 0x02)) return sv;
    // Remote SV: the remote input scaled from its span onto bottom .. top.
    const auto type = static_cast<std::size_t>(std::clamp<int>(stored(traits_.remoteType), 0, 4));
    const RemoteSpan span = kRemoteSpans[type];
    // Example: type 1 (4..20 mA) with the default 12000 gives (12000 - 4000) / 16000 = 0.5. With
    // bottom 0 and top 1000 the set value is 500. The input is clamped to the span's ends.
    const double fraction = std::clamp((remoteInput_ - span.low) / (span.high - span.low), 0.0, 1.0);
    const double bottom = stored(traits_.remoteBottom);
    return bottom + fraction * (stored(traits_.remoteTop) - bottom);
}

ProcessInputs Controller::processInputs() const {
    // Rebuilt from the stored registers on each call, so any write reaches the process at its next
    // settle or advance.
    ProcessInputs in;
    const int run = stored(traits_.runState);
    in.running = run == 1 || run == 3;  // running, or a program holding its set value
    // Mode 3 (program control) and unknown modes control automatically.
    switch (stored(traits_.controlMode)) {
        case 1: in.mode = ControlMode::OnOff; break;
        case 2: in.mode = ControlMode::Manual; break;
        default: in.mode = ControlMode::Automatic; break;
    }
    using R = OutputRole;
    // A nonzero first output-function register marks a family with per-output functions. Function
    // 2 (alarm) and unknown values give the output no control role.
    if (traits_.outputFunction[0] != 0) {
        // RX5: each output has its own function (heat, cool, alarm, proportional).
        static constexpr R kByFunction[] = {R::Heat, R::Cool, R::None, R::Heat};
        for (std::size_t i = 0; i < 2; ++i) {
            const int f = stored(traits_.outputFunction[i]);
            in.roles[i] = f >= 0 && f < 4 ? kByFunction[f] : R::None;
        }
    } else {
        static constexpr std::array<R, 2> kByMode[] = {{R::Heat, R::None}, {R::Cool, R::None}, {R::Heat, R::Cool}, {R::Cool, R::Heat}};
        const int mode = stored(traits_.heatCool);
        // An unknown heat/cool mode falls back to heat on output 1 only.
        in.roles = mode >= 0 && mode < 4 ? kByMode[mode] : kByMode[0];
    }
    in.setValue = effectiveSetValue();
    for (std::size_t i = 0; i < 2; ++i)
        in.manual[i] = stored(traits_.manualOutput[i]) * (traits_.manualInWholePercent ? 10.0 : 1.0);
    in.hysteresis = std::max<int>(0, stored(traits_.hysteresis));
    for (std::size_t i = 0; i < 3; ++i) {
        // Alarms the family lacks stay at their defaults; an unknown mode turns the alarm off.
        if (traits_.alarmMode[i] == 0) continue;
        const int mode = stored(traits_.alarmMode[i]);
        const auto& kinds = traits_.alarmKinds;
        in.alarms[i].kind = mode >= 0 && static_cast<std::size_t>(mode) < kinds.size() ? kinds[static_cast<std::size_t>(mode)]
                                                                                        : AlarmKind::Off;
        in.alarms[i].high = stored(traits_.alarmHigh[i]);
        in.alarms[i].low = stored(traits_.alarmLow[i]);
    }
    return in;
}

bool Controller::inProgramControl() const {
    // RX1, and any controller without program memory, never runs a program.
    if (!programs_ || family_ == Family::RX1) return false;
    if (family_ == Family::RX7) return stored(traits_.svMode) == 2;
    return stored(traits_.controlMode) == 3;
}

void Controller::runProgram(double processMs) {
    constexpr int kRun = 1;
    constexpr int kProgramPause = 3;
    const int run = stored(traits_.runState);
    // Leaving program control, or any run state other than run or pause, discards the run.
    if (!inProgramControl() || (run != kRun && run != kProgramPause)) {
        run_.reset();
        return;
    }
    if (run_.state() == ProgramRun::State::Idle) {
        // The interval in which the program starts is not advanced.
        run_.start(*programs_, process_.pv());  // a program starts from where the process is
        return;
    }
    // Pause keeps the step and time where they are.
    if (run == kRun) run_.advance(*programs_, processMs);
    // At the end the run state register goes back to 0, so processInputs stops control at the next
    // update.
    if (run_.state() == ProgramRun::State::EndedStop) {
        if (const RegisterDef* d = def(traits_.runState)) storeWrite(*d, 0);
        run_.reset();
    }
}

void Controller::updateProcess(std::int64_t nowMs) {
    // The set point of a program holds over each interval between requests: they come far more
    // often than a ramp moves by a digit.
    const double before = process_.processMs();
    const ProcessInputs in = processInputs();
    const bool tuningEnded = process_.advance(nowMs, in);
    runProgram(process_.processMs() - before);
    const RegisterDef* at = def(traits_.autoTune);
    // When tuning ends, its register clears and the PID registers take the tuned values.
    if (tuningEnded && at) {
        storeWrite(*at, 0);
        for (std::size_t i = 0; i < 3; ++i)
            if (const RegisterDef* p = def(traits_.pid[i])) storeWrite(*p, kTunedPid[i]);
    }
    // Stopping the run also aborts a tuning in progress.
    if (!in.running && process_.autoTuning()) {
        process_.stopAutoTuning();
        if (at) storeWrite(*at, 0);
    }
}

// --- requests -------------------------------------------------------------------------------------

std::optional<std::vector<std::uint8_t>> Controller::handle(std::span<const std::uint8_t> body, std::int64_t nowMs) {
    // Address 0 is a broadcast. Another address, or an RX5 inside its loader, gets no reply.
    if (body.size() < 2) return std::nullopt;
    const bool broadcast = body[0] == 0;
    if (!broadcast && body[0] != address_) return std::nullopt;
    if (!modbusListening()) return std::nullopt;
    // Brought up to date before answering, so reads see the state at nowMs.
    updateProcess(nowMs);
    std::optional<std::vector<std::uint8_t>> reply;
    switch (body[1]) {
        case 0x03:
        case 0x67: reply = read(body, broadcast); break;
        case 0x06:
        case 0x68:
            reply = write(body, broadcast);
            updateProcess(nowMs);  // outputs and lamps follow the new settings at once
            break;
        default:
            // Broadcasts with unknown functions stay silent; addressed ones get illegal-function.
            if (broadcast) return std::nullopt;
            return exception(body[1], kExceptionIllegalFunction);
    }
    return reply;
}

// Only an RX5 stops answering Modbus while its loader is active; an RX2 loader listens beside it.
bool Controller::modbusListening() const { return !(family_ == Family::RX5 && loaderListening()); }

std::vector<std::uint8_t> Controller::loaderReceive(std::span<const std::uint8_t> bytes) {
    if (!loader_) return {};
    auto replies = loader_->receive(bytes);
    // A verified update starts the RX5's new program at once; an RX2 waits for a power cycle.
    if (family_ == Family::RX5 && loader_->active() && loader_->verified()) {
        loader_->leave();
        // The new program shows the version its image carries.
        const auto& image = loader_->image();
        const std::size_t at = shell::kVersionImageAddress;
        const auto version = static_cast<std::uint16_t>(image[at] << 8 | image[at + 1]);
        // A version word of 0xFFFF leaves the identification registers as they were. setReg writes
        // past every write check.
        if (version != 0xFFFF) {
            setReg(kRegIdentification + 2, version);
            setReg(kRx5UpdateStartRegister, version);
        }
    }
    return replies;
}

void Controller::loaderIdle() {
    // Does nothing when the family has no loader.
    if (loader_) loader_->lineIdle();
}

std::vector<std::uint8_t> Controller::exception(std::uint8_t function, std::uint8_t code) const {
    // 0x67 | 0x80 and 0x68 | 0x80 are the 0xE7 and 0xE8 of the controllers' own functions.
    return {static_cast<std::uint8_t>(address_), static_cast<std::uint8_t>(function | 0x80), code};
}

std::optional<std::vector<std::uint8_t>> Controller::read(std::span<const std::uint8_t> body, bool broadcast) {
    // A read must be exactly six bytes; broadcast reads get no reply.
    if (body.size() != 6 || broadcast) return std::nullopt;
    const std::uint8_t function = body[1];
    const std::uint16_t first = Word(body, 2);
    const int count = Word(body, 4);

    std::uint8_t replyFunction = function;
    if (family_ == Family::RX1 && function == 0x67) {
        if (rx1Identification_ == Rx1Identification::ExceptionE7) return exception(function, kExceptionIllegalFunction);
        replyFunction = 0x77;
    }
    // Up to 125 words, so the byte count 2 * count (at most 250) fits in one byte.
    if (count < 1 || count > 125) return exception(function, kExceptionIllegalValue);
    const ProtectionRule* rule = family_ == Family::RX5 ? Rx5Protection(accessCode_) : nullptr;
    // Every register is checked before any is read: a refused read must not move the dump on.
    for (int i = 0; i < count; ++i) {
        const int r = first + i;
        // An int sum catches a range that runs past 0xFFFF: first 0xFFFE with count 3 reaches
        // 0x10000 and gives illegal-address.
        if (r > 0xFFFF || !hasReg(static_cast<std::uint16_t>(r))) return exception(function, kExceptionIllegalAddress);
        // An empty readable list lets every register be read.
        if (rule && !rule->readable.empty() && !Contains(rule->readable, static_cast<std::uint16_t>(r)))
            return exception(function, kExceptionRefused);
    }
    std::vector<std::uint8_t> reply = {static_cast<std::uint8_t>(address_), replyFunction,
                                       static_cast<std::uint8_t>(2 * count)};
    for (int i = 0; i < count; ++i) {
        const auto r = static_cast<std::uint16_t>(first + i);
        RegisterBlock* b = block(r);
        // hasReg passed above, so with no block the register has a map entry.
        const std::uint16_t w = b ? b->read(r) : readDef(*def(r), true);
        reply.push_back(static_cast<std::uint8_t>(w >> 8));
        reply.push_back(static_cast<std::uint8_t>(w & 0xFF));
    }
    return reply;
}

std::optional<std::vector<std::uint8_t>> Controller::write(std::span<const std::uint8_t> body, bool broadcast) {
    // One register per write; on success the request itself is the echo.
    if (body.size() != 6) return std::nullopt;
    const std::uint16_t r = Word(body, 2);
    const std::uint16_t value = Word(body, 4);
    const auto code = writeRegister(r, value);
    // The write that completes an RX5's start sequence is still echoed in Modbus, under the
    // settings it came with (the bus has taken them already); from then on the loader listens.
    if (!code && family_ == Family::RX5 && loader_) loader_->modbusWrite(r, value);
    // Broadcast writes still take effect, only the reply is dropped.
    if (broadcast) return std::nullopt;
    if (code) return exception(body[1], *code);
    return std::vector<std::uint8_t>(body.begin(), body.end());
}

std::optional<std::uint8_t> Controller::writeRegister(std::uint16_t r, std::uint16_t value) {
    // The unlock holds for the one write that follows it, whatever becomes of that write.
    const bool unlocked = unlocked_;
    unlocked_ = false;

    RegisterBlock* b = block(r);
    const RegisterDef* d = b ? nullptr : def(r);
    // A register that exists only as read-only reports illegal-address, not refused.
    if (!b && (!d || (d->flags & kReadOnly))) return kExceptionIllegalAddress;

    const std::uint16_t flags = d ? d->flags : 0;
    if (!(flags & (kCommWrite | kAlwaysWritable)) && !commWriteEnabled()) return kExceptionRefused;
    if (family_ == Family::RX5 && !(flags & kAlwaysWritable)) {
        // Unlike reads, an empty writable list refuses every register.
        if (const ProtectionRule* rule = Rx5Protection(accessCode_); rule && !Contains(rule->writable, r))
            return kExceptionRefused;
    }
    if (b) {
        const auto refused = b->write(r, value);
        // A block's refusal code is passed on as the exception code.
        if (refused) return static_cast<std::uint8_t>(*refused);
        return std::nullopt;
    }
    if (d->action == Action::Unlock) {
        unlocked_ = true;  // a command: the word the register shows (the version) stays
        return std::nullopt;
    }
    // The value check comes after the unlock check, so a locked register refuses even a bad value.
    if ((flags & kUnlock) && !unlocked) return kExceptionRefused;
    if (!fits(*d, value)) return kExceptionIllegalValue;
    // The confirm of an update start shares its register with "clear the adjustments": it starts
    // the loader instead, and the adjustments stay.
    if (family_ == Family::RX5 && loader_ && loader_->completesStart(r, value)) return std::nullopt;
    return act(*d, value);
}

}  // namespace korvan::sim
