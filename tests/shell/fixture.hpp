#pragma once
// Fakes for the shell's tests: a serial port driven byte by byte on the virtual clock, and a
// host that records what the windows asked of the user interface and answers when told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"
#include "virtual/virtual_scheduler.hpp"

namespace korvan::testing {

class FakePort : public serial::SerialPort {
public:
    explicit FakePort(platform::VirtualScheduler& clock) : SerialPort(clock), clock_(clock) {}

    std::string deviceName() const override { return "COM" + std::to_string(comNumber()) + " (fake)"; }

    // Bytes from the line; the data event follows once the clock runs what is due.
    void inject(std::string_view bytes) {
        receive(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    void inject(std::initializer_list<std::uint8_t> bytes) { receive(std::span(bytes.begin(), bytes.size())); }

    struct Write {
        std::int64_t atMs;
        std::string bytes;
    };
    std::vector<Write> writes;
    serial::OpenResult openResult{true, {}};
    int opens = 0;

protected:
    serial::OpenResult openDevice() override {
        ++opens;
        return openResult;
    }
    void closeDevice() override {}
    void writeDevice(std::span<const std::uint8_t> bytes) override {
        writes.push_back({clock_.nowMs(), std::string(bytes.begin(), bytes.end())});
    }

private:
    platform::VirtualScheduler& clock_;
};

// The user interface as the main window's logic sees it. Nothing is answered or closed by
// itself: a question waits in `questions` and a modal window stays open until the test answers
// or closes it, as the user would, later.
class FakeHost : public shell::MainWindowHost {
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
    void openModal(shell::ModalWindow window, std::function<void()> closed) override {
        calls.push_back(name(window));
        open.push_back({name(window), std::move(closed)});
    }
    void showMonitor() override { calls.push_back("monitor"); }
    void closeMainWindow() override { calls.push_back("exit"); }
    void closeNoticeWindow() override { calls.push_back("notice closed"); }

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
            std::function<void()> closed = std::move(it->closed);
            open.erase(std::next(it).base());
            closed();
            return;
        }
        ADD_FAILURE() << "no open window " << window;
    }
};

// A fresh directory for the settings file, removed afterwards.
class TempDir {
public:
    TempDir() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("korvan-shell-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string str() const { return path_.string(); }
    std::filesystem::path file(const char* name) const { return path_ / name; }
    void write(const char* name, const std::string& content) const { std::ofstream(file(name)) << content; }
    std::string read(const char* name) const {
        std::ifstream in(file(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const char* name) const { return std::filesystem::exists(file(name)); }

private:
    std::filesystem::path path_;
};

}  // namespace korvan::testing
