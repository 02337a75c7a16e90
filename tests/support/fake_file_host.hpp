#pragma once
// A file host that answers the dialogs with the paths a test queued and records every message.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/file_host.hpp"

namespace korvan::monitortest {

class FakeFileHost : public files::FileHost {
public:
    std::deque<std::optional<std::string>> paths;  // the next dialogs' answers; none: cancelled
    bool confirmAnswer = true;
    std::vector<std::string> messages;             // "caption: text"
    std::vector<std::string> confirmations;

    void chooseOpenFile(const std::string&, Chosen chosen) override { answer(chosen); }
    void chooseSaveFile(const std::string&, Chosen chosen) override { answer(chosen); }
    void confirm(const std::string& text, const std::string&, std::function<void(bool)> answerWith) override {
        confirmations.push_back(text);
        answerWith(confirmAnswer);
    }
    void showMessage(const std::string& text, const std::string& caption) override { messages.push_back(caption + ": " + text); }

private:
    void answer(const Chosen& chosen) {
        std::optional<std::string> path;
        if (!paths.empty()) {
            path = paths.front();
            paths.pop_front();
        }
        chosen(path);
    }
};

}  // namespace korvan::monitortest
