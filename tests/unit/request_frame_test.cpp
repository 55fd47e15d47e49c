#include "platform/request_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovo::platform {
namespace {

using State = RequestFrame::State;

// One stream, cut into the given pieces, then ended; with a limit of 8 bytes.
TEST(RequestFrame, TextRunsToTheFirstZeroByteOrTheEndWhateverThePieces) {
    struct Case {
        std::vector<std::string> pieces;
        State state;
        std::string text;
    } cases[] = {
        {{std::string("WinShow\0", 8)}, State::Complete, "WinShow"},
        {{"Win", std::string("Show\0junk", 9)}, State::Complete, "WinShow"},
        {{"Win", "Show"}, State::Complete, "WinShow"},  // the end of the stream ends it too
        {{std::string("\0", 1)}, State::Complete, ""},  // an empty request is still one
        {{}, State::Nothing, ""},
        {{"", ""}, State::Nothing, ""},
        {{"12345678"}, State::Complete, "12345678"},  // exactly the limit
        {{"1234", "56789"}, State::TooLong, ""},      // past it, never cut short
        {{std::string("123456789\0", 10)}, State::TooLong, ""},
        {{std::string("12\0", 3), "3456789"}, State::Complete, "12"},  // later bytes ignored
    };
    for (const Case& c : cases) {
        RequestFrame frame(8);
        for (const std::string& piece : c.pieces) frame.Add(piece);
        EXPECT_EQ(frame.End(), c.state) << ::testing::PrintToString(c.pieces);
        EXPECT_EQ(frame.Text(), c.text) << ::testing::PrintToString(c.pieces);
    }
}

TEST(RequestFrame, SaysWhenItNeedsMore) {
    RequestFrame frame(8);
    EXPECT_EQ(frame.Add("ab"), State::More);
    EXPECT_EQ(frame.Add(std::string("c\0", 2)), State::Complete);
    EXPECT_EQ(frame.TakeText(), "abc");
}

}  // namespace
}  // namespace tovo::platform
