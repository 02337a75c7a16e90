#pragma once
// What an editor window asks of the user interface for its files: the open and save dialogs, a
// question with OK and Cancel, and a message box. Nothing waits: each answer comes later through
// its callback, from the event loop. The GUI implements it; tests answer when they choose.
#include <functional>
#include <optional>
#include <string>

namespace korvan::files {

class FileHost {
public:
    virtual ~FileHost() = default;
    // `filter` as "description (*.ext)|*.EXT"; `chosen` gets the path, or none when cancelled.
    using Chosen = std::function<void(const std::optional<std::string>& path)>;
    virtual void chooseOpenFile(const std::string& filter, Chosen chosen) = 0;
    virtual void chooseSaveFile(const std::string& filter, Chosen chosen) = 0;
    // A box with OK and Cancel; `answer(true)` for OK.
    virtual void confirm(const std::string& text, const std::string& caption, std::function<void(bool ok)> answer) = 0;
    virtual void showMessage(const std::string& text, const std::string& caption) = 0;
};

}  // namespace korvan::files
