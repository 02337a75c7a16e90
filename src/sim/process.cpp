/*
 * Runs the simulated process from one bus request to the next. Each advance first works out, with
 * Target, where the present outputs would hold the load. It then moves PV toward that point by the
 * exact first-order lag over the elapsed time, scaled by the speed factor, and recomputes the
 * outputs and alarms from the new PV. The auto-tuning countdown, the relay states of the on/off
 * outputs, the standby arming and the peaks are carried between calls. Noise depends only on the
 * seed, a channel and the quarter-second slot of process time.
 */
#include "sim/process.hpp"

#include <algorithm>
#include <cmath>

#include "sim/random.hpp"

namespace korvan::sim {
namespace {

// Where the outputs take the load: running with a heating output, PV can rise above ambient, with a
// cooling output fall below it; in manual the outputs themselves say where it settles.
double Target(const ProcessInputs& in) {
    // A stopped controller drives nothing, so PV decays toward ambient.
    if (!in.running) return ProcessModel::kAmbient;
    if (in.mode == ControlMode::Manual) {
        double drive = 0;
        for (std::size_t i = 0; i < 2; ++i) {
            const double out = std::clamp(in.manual[i], 0.0, 1000.0);
            if (in.roles[i] == OutputRole::Heat) drive += out;
            if (in.roles[i] == OutputRole::Cool) drive -= out;
        }
        // For example, a heating output at 500 (50 %) with no cooling gives 250 + 5000 * 500 /
        // 1000 = 2750 tenths.
        return ProcessModel::kAmbient + ProcessModel::kFullScale * std::clamp(drive, -1000.0, 1000.0) / 1000.0;
    }
    const bool heat = in.roles[0] == OutputRole::Heat || in.roles[1] == OutputRole::Heat;
    const bool cool = in.roles[0] == OutputRole::Cool || in.roles[1] == OutputRole::Cool;
    const double high = ProcessModel::kAmbient + (heat ? ProcessModel::kFullScale : 0.0);
    const double low = ProcessModel::kAmbient - (cool ? ProcessModel::kFullScale : 0.0);
    // SV is clamped to what the outputs can reach: with heating only, an SV of 100 tenths lies
    // below ambient and the target stays at 250.
    return std::clamp(in.setValue, low, high);
}

}  // namespace

void ProcessModel::setNoise(std::uint64_t seed, double amplitudeTenths) {
    seed_ = seed;
    // A negative amplitude is taken as no noise.
    noiseAmplitude_ = std::max(0.0, amplitudeTenths);
}

void ProcessModel::setPv(double tenths) {
    pv_ = tenths;
    peakHigh_ = std::max(peakHigh_, pv_);
    peakLow_ = std::min(peakLow_, pv_);
}

void ProcessModel::startAutoTuning() { tuningLeftMs_ = kAutoTuningMs; }

bool ProcessModel::advance(std::int64_t nowMs, const ProcessInputs& in) {
    const double target = Target(in);
    bool tuningEnded = false;
    // Nothing moves on the first call or on a clock that has not gone forward. After 20000 ms at
    // speed 1, PV covers 1 - e^-1, about 63 %, of the way to the target.
    if (lastMs_ && nowMs > *lastMs_) {
        const double dt = static_cast<double>(nowMs - *lastMs_) * speed_;
        processMs_ += dt;
        pv_ = target + (pv_ - target) * std::exp(-dt / kTimeConstantMs);
        peakHigh_ = std::max(peakHigh_, pv_);
        peakLow_ = std::min(peakLow_, pv_);
        if (tuningLeftMs_) {
            *tuningLeftMs_ -= dt;
            if (*tuningLeftMs_ <= 0) {
                tuningLeftMs_.reset();
                tuningEnded = true;
            }
        }
    }
    // The clock never goes backwards: an earlier timestamp leaves the start of the next interval
    // at the latest time seen.
    if (!lastMs_ || nowMs > *lastMs_) lastMs_ = nowMs;
    // Disarming while stopped makes the standby alarms wait again, after a restart, for PV to
    // enter the band; it must come before updateAlarms.
    if (!in.running) standbyArmed_ = {false, false, false};
    updateOutputs(in, target);
    updateAlarms(in);
    return tuningEnded;
}

void ProcessModel::settle(const ProcessInputs& in) {
    updateOutputs(in, Target(in));
    updateAlarms(in);
}

void ProcessModel::updateOutputs(const ProcessInputs& in, double target) {
    // Positive when PV is below SV.
    const double error = in.setValue - pv_;
    for (std::size_t i = 0; i < 2; ++i) {
        const OutputRole role = in.roles[i];
        double out = 0;
        if (!in.running || role == OutputRole::None) {
            onOffState_[i] = false;
        } else if (in.mode == ControlMode::Manual) {
            out = std::clamp(in.manual[i], 0.0, 1000.0);
        } else {
            const double demand = role == OutputRole::Heat ? error : -error;  // > 0: this output must act
            if (in.mode == ControlMode::OnOff || autoTuning()) {
                // Relay action with the hysteresis below (heating) or above (cooling) SV; auto-tuning
                // drives the output the same way to make the process oscillate.
                if (demand > in.hysteresis) onOffState_[i] = true;
                else if (demand <= 0) onOffState_[i] = false;
                out = onOffState_[i] ? 1000.0 : 0.0;
            } else {
                // What holds the load at its target, plus a proportional part for the way there.
                const double holding =
                    (role == OutputRole::Heat ? target - kAmbient : kAmbient - target) / kFullScale * 1000.0;
                // For heating toward 1000: holding = 750 / 5000 * 1000 = 150. At PV 980 the demand
                // is 20, so the output is 150 + 200 = 350.
                out = std::clamp(holding + demand * 10.0, 0.0, 1000.0);
            }
        }
        outputs_[i] = out;
    }
}

void ProcessModel::updateAlarms(const ProcessInputs& in) {
    const double sv = in.setValue;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& a = in.alarms[i];
        const bool above = pv_ > sv + a.high;
        const bool below = pv_ < sv - a.low;
        // Once PV is inside the band, the alarm stays armed until the controller stops.
        if (!above && !below) standbyArmed_[i] = true;
        bool on = false;
        switch (a.kind) {
            case AlarmKind::Off: break;
            case AlarmKind::DeviationBand: on = above || below; break;
            case AlarmKind::DeviationHigh: on = above; break;
            case AlarmKind::DeviationLow: on = below; break;
            case AlarmKind::InsideBand: on = !above && !below; break;
            // The absolute kinds take high and low as PV limits themselves, not as offsets from
            // SV.
            case AlarmKind::AbsoluteBand: on = pv_ > a.high || pv_ < a.low; break;
            case AlarmKind::AbsoluteHigh: on = pv_ > a.high; break;
            case AlarmKind::AbsoluteLow: on = pv_ < a.low; break;
            case AlarmKind::StandbyBand: on = standbyArmed_[i] && (above || below); break;
            case AlarmKind::StandbyHigh: on = standbyArmed_[i] && above; break;
            case AlarmKind::StandbyLow: on = standbyArmed_[i] && below; break;
        }
        alarms_[i] = on;
    }
}

double ProcessModel::noise(std::uint64_t channel) const {
    // A new sample every quarter second of process time, the same whenever it is read.
    const auto slot = static_cast<std::uint64_t>(processMs_ / 250.0);
    return HashNoise(seed_, channel, slot);
}

int ProcessModel::pvWord() const {
    // The sample lies in [-1, 1) and is scaled by the amplitude before rounding.
    return static_cast<int>(std::lround(pv_ + noise(1) * noiseAmplitude_));
}

int ProcessModel::coldJunctionWord() const {
    // The spread is four times the PV noise: at the default 0.3 this is within about 1.2 tenths,
    // so the word reads 249..251.
    return static_cast<int>(std::lround(kAmbient + noise(2) * 4.0 * noiseAmplitude_));
}

}  // namespace korvan::sim
