/*
 * Parses and carries out the closing action text: a leading upper-case "MSG" makes it a message,
 * any other non-empty text an address, and the matching marker is removed everywhere regardless of
 * case. PerformClosingAction shows or opens the result through the desktop and swallows any
 * exception.
 */
#include "closing_action.h"

#include "desktop.h"

#include <exception>

namespace viewer {
namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

} // namespace

std::string RemoveEveryNoCase(std::string_view text, std::string_view marker) {
    if (marker.empty())
        return std::string(text);
    std::string rest;
    rest.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Matches are taken left to right without overlap: "URL:url:x" with marker "URL:" gives
        // "x"; a tail shorter than the marker is copied as it is.
        if (text.size() - i >= marker.size() && EqualNoCase(text.substr(i, marker.size()), marker)) {
            i += marker.size();
            continue;
        }
        rest += text[i++];
    }
    return rest;
}

ClosingAction ParseClosingAction(const std::string& txtTemp) {
    if (txtTemp.empty())
        return {};
    // The prefix test is case-sensitive while the removal is not: "msg:hi" counts as an address
    // and stays "msg:hi".
    if (txtTemp.compare(0, 3, "MSG") == 0)
        return {ClosingAction::Kind::Message, RemoveEveryNoCase(txtTemp, "MSG:")};
    return {ClosingAction::Kind::Address, RemoveEveryNoCase(txtTemp, "URL:")};
}

void PerformClosingAction(const std::string& txtTemp, const std::string& caption, QWidget* owner) {
    try {
        const ClosingAction action = ParseClosingAction(txtTemp);
        if (action.kind == ClosingAction::Kind::Message)
            platform::desktop().MsgBox(owner, action.text, platform::MsgButtons::Ok,
                                       platform::MsgIcon::Information, caption);
        else if (action.kind == ClosingAction::Kind::Address)
            platform::desktop().OpenAddress(action.text);
    } catch (const std::exception&) {
    }
}

} // namespace viewer
