#pragma once
// The closing action that the start-up leaves in the hidden text box: "MSG:" + message, "URL:" +
// address, or nothing. Texts are UTF-8 bytes.
#include <string>
#include <string_view>

class QWidget;

namespace viewer {

struct ClosingAction {
    enum class Kind { None, Message, Address };
    Kind kind = Kind::None;
    std::string text; // the message or the address, every marker removed
};

// Removes every occurrence of `marker` from `text`, ignoring ASCII letter case.
std::string RemoveEveryNoCase(std::string_view text, std::string_view marker);

ClosingAction ParseClosingAction(const std::string& txtTemp);

// Shows the message (titled `caption`) or opens the address; failures are ignored. Does not end the program.
void PerformClosingAction(const std::string& txtTemp, const std::string& caption, QWidget* owner);

} // namespace viewer
