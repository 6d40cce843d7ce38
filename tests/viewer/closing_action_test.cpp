// The closing action's text: which action it names and the markers removed from it.
#include "closing_action.h"
#include "scripted_desktop.h"

#include <gtest/gtest.h>

namespace {

using viewer::ClosingAction;

// "MSMSG::G:" traced: the single match at index 2 is removed, leaving "MS" plus ":G:". In the
// second case, all four markers go whatever their case, and the space before "us" doubles. "MSG"
// without a colon is no marker, so it stays.
TEST(ClosingAction, RemovesEveryMarkerInAnyLetterCase) {
    struct Case {
        const char* text;
        const char* marker;
        const char* rest;
    };
    const Case cases[] = {
        {"MSG:Goodbye", "MSG:", "Goodbye"},
        {"MSG:Please msg: us, Msg:again mSg:", "MSG:", "Please  us, again "},
        {"URL:https://a.example/URL:x/url:y", "URL:", "https://a.example/x/y"},
        {"MSMSG::G:", "MSG:", "MS:G:"}, // one pass, the rest is not searched again
        {"MSG", "MSG:", "MSG"},
        {"", "URL:", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewer::RemoveEveryNoCase(c.text, c.marker), c.rest) << c.text;
}

// "MSGBye" is a Message but keeps its whole text, since "MSG:" is not in it. "msg:Bye" fails the
// exact-case test, so it becomes an Address and keeps "msg:", because only "URL:" is removed from
// addresses.
TEST(ClosingAction, KindComesFromTheFirstThreeLettersInExactCase) {
    struct Case {
        const char* txtTemp;
        ClosingAction::Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {"", ClosingAction::Kind::None, ""},
        {"MSG:Bye", ClosingAction::Kind::Message, "Bye"},
        {"MSGBye", ClosingAction::Kind::Message, "MSGBye"},
        {"URL:https://b.example", ClosingAction::Kind::Address, "https://b.example"},
        // Anything else that is not empty is an address, with "URL:" removed.
        {"msg:Bye", ClosingAction::Kind::Address, "msg:Bye"},
        {"x url:y", ClosingAction::Kind::Address, "x y"},
    };
    for (const Case& c : cases) {
        const ClosingAction action = viewer::ParseClosingAction(c.txtTemp);
        EXPECT_EQ(action.kind, c.kind) << c.txtTemp;
        EXPECT_EQ(action.text, c.text) << c.txtTemp;
    }
}

// The address holds spaces, a semicolon and an ampersand; it must reach the opener as one
// unchanged string, and nothing may be started as a program.
TEST(ClosingAction, MessageTitledWithTheCaptionAddressOpenedAsOneArgument) {
    testsupport::ScriptedDesktop desktop;
    viewer::PerformClosingAction("MSG:Thanks for reading msg:today", "Garden Notes", nullptr);
    ASSERT_EQ(desktop.msgBoxes.size(), 1u);
    EXPECT_EQ(desktop.msgBoxes[0].text, "Thanks for reading today");
    EXPECT_EQ(desktop.msgBoxes[0].title, "Garden Notes");
    EXPECT_EQ(desktop.msgBoxes[0].icon, platform::MsgIcon::Information);
    EXPECT_EQ(desktop.msgBoxes[0].buttons, platform::MsgButtons::Ok);
    EXPECT_TRUE(desktop.opened.empty());

    viewer::PerformClosingAction("URL:https://c.example/a b;rm -rf x&URL:y", "T", nullptr);
    EXPECT_EQ(desktop.opened, std::vector<std::string>{"https://c.example/a b;rm -rf x&y"});
    EXPECT_TRUE(desktop.started.empty());

    // Empty text gives no action: the counts of boxes and opened addresses stay as they were.
    viewer::PerformClosingAction("", "T", nullptr);
    EXPECT_EQ(desktop.msgBoxes.size(), 1u);
    EXPECT_EQ(desktop.opened.size(), 1u);
}

} // namespace
