#pragma once
// The user interface as any window's logic sees it, recording what it was asked. Nothing is
// answered or closed by itself: a question waits in `questions` and a modal window stays open
// until the test answers or closes it, as the user would, later.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "monitor/monitor_hooks.hpp"
#include "shell/app_state.hpp"

namespace korvan::testing {

class RecordingHost : public shell::MainWindowHost, public monitor::MonitorHost {
public:
    struct Question {
        std::string text;
        std::string caption;
        std::function<void(bool)> answer;
    };
    struct OpenWindow {
        std::string name;
        std::function<void()> closed;
    };

    std::vector<std::string> messages;
    std::vector<std::string> calls;  // windows opened and questions asked, in order
    std::deque<Question> questions;  // not answered yet, oldest first
    std::vector<OpenWindow> open;    // modal windows not closed yet
    int closed = 0;                  // the monitor window closed itself

    static std::string name(shell::ModalWindow window) {
        switch (window) {
        case shell::ModalWindow::Protocol: return "protocol";
        case shell::ModalWindow::Recorder: return "recorder";
        case shell::ModalWindow::FirmwareUpdate: return "firmware";
        case shell::ModalWindow::About: return "about";
        }
        return "?";
    }

    void showMessage(const std::string& text) override { messages.push_back(text); }
    void ask(const std::string& text, const std::string& caption, std::function<void(bool)> answer) override {
        calls.push_back("ask:" + text);
        questions.push_back({text, caption, std::move(answer)});
    }
    void openModal(shell::ModalWindow window, std::function<void()> closedCallback) override {
        calls.push_back(name(window));
        open.push_back({name(window), std::move(closedCallback)});
    }
    void showMonitor() override { calls.push_back("monitor"); }
    void closeMainWindow() override { calls.push_back("exit"); }
    void closeNoticeWindow() override { calls.push_back("notice closed"); }
    void closeWindow() override { ++closed; }
    // The language chosen is the program's from now on; `languageNotKept` says why it could not be kept.
    std::optional<std::string> changeLanguage(text::Language language) override {
        calls.push_back(std::string("language:") + text::LanguageCode(language));
        text::SetLanguage(language);
        return languageNotKept;
    }
    std::optional<std::string> languageNotKept;

    // The user answers the oldest question.
    void answer(bool yes) {
        ASSERT_FALSE(questions.empty()) << "no question to answer";
        Question q = std::move(questions.front());
        questions.pop_front();
        q.answer(yes);
    }
    bool isOpen(const std::string& window) const {
        return std::any_of(open.begin(), open.end(), [&](const OpenWindow& w) { return w.name == window; });
    }
    // The user closes the window (the most recent of that name).
    void close(const std::string& window) {
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (it->name != window) continue;
            std::function<void()> closedCallback = std::move(it->closed);
            open.erase(std::next(it).base());
            closedCallback();
            return;
        }
        ADD_FAILURE() << "no open window " << window;
    }
};

}  // namespace korvan::testing
