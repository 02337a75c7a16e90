#include "adapter_follower.hpp"

#include <utility>

namespace korvan::platform {

AdapterFollower::AdapterFollower(std::function<std::string(const std::string&)> stableLinkOf)
    : stableLinkOf_(std::move(stableLinkOf)) {}

std::string AdapterFollower::pathToOpen(const std::string& named) const {
    return named == named_ && !stable_.empty() ? stable_ : named;
}

void AdapterFollower::opened(const std::string& named) {
    // Opened through the remembered link: the kernel name may now be another one, the link holds.
    if (named == named_ && !stable_.empty()) return;
    named_ = named;
    stable_ = stableLinkOf_ ? stableLinkOf_(named) : std::string();
}

}  // namespace korvan::platform
