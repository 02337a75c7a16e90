#pragma once
// Upload and download of a whole parameter set as pending work of the monitor engine. Each keeps
// its own requests (an edit in the meantime changes nothing here), sends the factory unlock write
// itself where the family needs one, and runs as a transfer of the monitor engine: pinned to the
// station it started on, items retried, dumps read until every slot has answered, progress in
// thousandths, and an outcome that names the item where it stopped.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <span>
#include <vector>

#include "monitor/transfer_runner.hpp"
#include "paramset/transfer_plan.hpp"

namespace korvan::paramset {

using monitor::TransferEvents;
using monitor::WorkTarget;

// Reads the selected station's whole set into a scratch image; the image reaches the owner only
// when every slot or word has been stored, so a stopped upload leaves the owner's image as it was.
class UploadWork : public monitor::TransferRunner {
public:
    std::function<void(const ParameterImage& image)> complete;

    // Reads the set of the controller `target` (its family gives the plan); false for a family
    // without an upload.
    bool start(const WorkTarget& target, std::uint16_t unlockWord, int retries);
    std::uint8_t modelCode() const { return model_; }

private:
    bool store(int item, int request, std::span<const std::uint16_t> words) override;
    void completed() override;

    std::uint8_t model_ = 0;
    ParameterImage scratch_{};
};

// Writes a planned list of items to the selected station, or broadcasts them. An item through the
// dump register gets its own unlock write first, again before each retry; the unlock of a
// broadcast is paced by its time-out like any broadcast but is not an item.
//
// Before the first write the work may read a few registers of the selected station (the facts the
// plan depends on); `decide` then gives the plan, or none when the download must not start.
class DownloadWork : public monitor::TransferRunner {
public:
    std::function<void()> complete;
    std::function<void()> started;  // the facts are in and the first write goes out next

    struct Start {
        std::vector<std::uint16_t> factRegisters;  // read one at a time, in order
        std::function<std::optional<std::vector<DownloadWrite>>(std::span<const std::uint16_t> facts)> decide;
        bool broadcast = false;
        std::uint16_t unlockRegister = 0;
        std::uint16_t unlockWord = 0;
    };
    void start(const WorkTarget& target, Start start, int retries);
    bool broadcast() const { return setup_.broadcast; }

private:
    bool store(int item, int request, std::span<const std::uint16_t> words) override;
    void completed() override;
    void beginWrites();

    Start setup_;
    WorkTarget target_;
    int retries_ = monitor::kDefaultTransferRetries;
    bool writing_ = false;
    std::vector<std::uint16_t> facts_;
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
