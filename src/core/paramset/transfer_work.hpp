#pragma once
// Upload and download of a whole parameter set as pending work of the monitor engine. Each keeps
// its own requests (an edit in the meantime changes nothing here), sends the factory unlock write
// itself where the family needs one, and reports progress in thousandths, completion and a stop
// (deselection, drop, four exceptions, reset) to its owner.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <span>
#include <vector>

#include "monitor/monitor_hooks.hpp"
#include "paramset/transfer_plan.hpp"

namespace korvan::paramset {

struct TransferEvents {
    std::function<void(int permille)> progress;  // after each stored read or written item
    std::function<void()> stopped;               // abandoned before completion
};

// Reads the selected station's whole set into a scratch image; the image reaches the owner only
// when every read has been stored, so a stopped upload leaves the owner's image as it was.
class UploadWork : public monitor::PendingWork {
public:
    TransferEvents events;
    std::function<void(const ParameterImage& image)> complete;

    // False for a family without an upload.
    bool start(std::uint8_t modelCode, std::uint16_t unlockWord);
    bool active() const { return active_; }
    std::size_t count() const { return count_; }
    std::uint8_t modelCode() const { return model_; }

    std::optional<monitor::WorkRequest> next() override;
    void done(std::span<const std::uint16_t> words) override;
    void abandon() override;

private:
    bool active_ = false;
    bool unlockPending_ = false;
    bool sentUnlock_ = false;
    std::uint8_t model_ = 0;
    std::uint16_t unlockWord_ = 0;
    UploadPlan plan_;
    std::size_t count_ = 0;
    ParameterImage scratch_{};
};

// Writes a planned list of items to the selected station, or broadcasts them. An item through the
// dump register gets its own unlock write first; the unlock of a broadcast is paced by its
// time-out like any broadcast but is not an item. A refused echo sends the item again (after a new
// unlock where it needs one).
//
// Before the first write the work may read a few registers of the selected station (the facts the
// plan depends on); `decide` then gives the plan, or none when the download must not start.
class DownloadWork : public monitor::PendingWork {
public:
    TransferEvents events;
    std::function<void()> complete;
    std::function<void()> started;  // the facts are in and the first write goes out next

    struct Start {
        std::vector<std::uint16_t> factRegisters;  // read one at a time, in order
        std::function<std::optional<std::vector<DownloadWrite>>(std::span<const std::uint16_t> facts)> decide;
        int itemCount = 0;
        bool broadcast = false;
        std::uint16_t unlockRegister = 0;
        std::uint16_t unlockWord = 0;
    };
    void start(Start start);
    bool active() const { return active_; }
    bool broadcast() const { return setup_.broadcast; }
    // The index of the next item (the table index after the last written one).
    int index() const { return index_; }

    std::optional<monitor::WorkRequest> next() override;
    void done(std::span<const std::uint16_t> words) override;
    void rejected() override;
    void abandon() override;

private:
    void beginWrites();

    Start setup_;
    bool active_ = false;
    std::vector<std::uint16_t> facts_;
    std::vector<DownloadWrite> plan_;
    std::size_t position_ = 0;  // in the plan
    bool writing_ = false;
    bool unlockPending_ = false;
    bool sentUnlock_ = false;
    int index_ = 0;
};

// How a download of `image` into the selected station (family `modelCode`, firmware `version`) or a
// broadcast starts: an RX7's SV control mode and hardware options are read first, and a single
// download into an RX7 whose SV control mode is above 1 does not start (`refused` hears the text).
// `facts` (when given) gets what the plan depended on. None for a family without a download.
std::optional<DownloadWork::Start> downloadStart(std::uint8_t modelCode, std::uint16_t version, const ParameterImage& image,
                                                 bool broadcast, std::uint16_t unlockWord,
                                                 std::function<void(const std::string& text)> refused,
                                                 std::shared_ptr<StationFacts> facts = {});

}  // namespace korvan::paramset
