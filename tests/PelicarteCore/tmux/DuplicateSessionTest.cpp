/*
 * Checks both ends of duplicating a session: buildScript turns an Input into shell text or refuses
 * it, and parseResult turns the script's output into Success or Failure. No script is run here;
 * the tests compare its text and hand parseResult written-out output with DUP_DIR, DUP_OK and
 * DUP_ERR marker lines.
 */
#include "PelicarteCore/tmux/DuplicateSession.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::DuplicateSession;

namespace {

// A valid input that the tests copy and then change, so a refusal can be put down to the changed
// field. The values are matched to the fields of Input by position.
Input input() {
    return {"/home/dev/it's",
            "abc",
            "src",
            "copy",
            "0f8fad5b-d9cb-469f-a165-70867728950e",
            "kcr 0f8fad5b-d9cb-469f-a165-70867728950e",
            ""};
}

} // namespace

TEST(DuplicateSession, ScriptQuotesValuesAndRefusesUnusableInput) {
    const auto script = buildScript(input());
    ASSERT_TRUE(script);
    // Inside single quotes an apostrophe closes the quote, adds an escaped apostrophe and opens it
    // again, so it's becomes 'it'\''s'.
    EXPECT_TRUE(script->startsWith("ORIG_CWD='/home/dev/it'\\''s'\nORIG_UUID='abc'\n"));

    // tmux expands formats in a new session's name: the name it is given has each "#" doubled.
    Input hashed = input();
    hashed.newTmuxSession = "a#(id)";
    EXPECT_TRUE(buildScript(hashed)->contains("\nNEW_TMUX='a#(id)'\nNEW_TMUX_ARG='a##(id)'\n"));
    // And in its folder, which the script builds from this stem and a number.
    hashed.originalWorkingDirectory = "/home/#(touch m);";
    EXPECT_TRUE(buildScript(hashed)->contains("\nNEW_DIR_ARG_STEM='/home/##(touch m);-dup'\n"));

    Input noId = input();
    // A missing original id is allowed, unlike a bad new one; the variable is still assigned, but
    // empty.
    noId.originalConversationId.reset();
    EXPECT_TRUE(buildScript(noId)->contains("\nORIG_UUID=''\n"));

    // Each row spoils one field. The braced form is refused even though QUuid can read it.
    const struct {
        const char* what;
        void (*change)(Input&);
    } refused[] = {
        {"relative folder", [](Input& i) { i.originalWorkingDirectory = "home/dev"; }},
        {"root folder", [](Input& i) { i.originalWorkingDirectory = "/"; }},
        {"id not a uuid", [](Input& i) { i.newConversationId = "x'; rm -rf ~; '"; }},
        {"braced uuid",
         [](Input& i) { i.newConversationId = "{0f8fad5b-d9cb-469f-a165-70867728950e}"; }},
        {"empty name", [](Input& i) { i.newTmuxSession = ""; }},
        {"name with blank", [](Input& i) { i.newTmuxSession = "a b"; }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        Input changed = input();
        c.change(changed);
        EXPECT_EQ(buildScript(changed), std::nullopt);
    }
}

TEST(DuplicateSession, ParsesTheLastMarkerLine) {
    // The carriage return and outer blanks are stripped. The folder has a line of its own, where
    // it may contain a blank, while DUP_OK is split into key=value words.
    EXPECT_EQ(
        parseResult("noise\nDUP_DIR /home/dev/my app-dup1\r\n  DUP_OK tmux=copy branch=main-dup1 "
                    "uuid=u1 transcript=forked  \n"),
        Result(Success{"copy", "/home/dev/my app-dup1", "main-dup1", "u1", Transcript::forked}));
    // Without a transcript word the result is fresh, and a missing folder or branch stays empty.
    EXPECT_EQ(parseResult("DUP_OK tmux=copy uuid=u1"),
              Result(Success{"copy", "", "", "u1", Transcript::fresh}));
    // A marker without the needed values is still a failure, with a reason of its own. In the last
    // row DUP_ERR follows DUP_OK and decides the result.
    const struct {
        const char* output;
        const char* reason;
    } failures[] = {
        {"DUP_OK tmux= uuid=u1", "malformed_success"},
        {"DUP_ERR", "unknown"},
        {"", "no_result"},
        {"DUP_OK tmux=a uuid=b\nDUP_ERR reason=new_session_failed", "new_session_failed"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(parseResult(c.output), Result(Failure{c.reason}));
    }
    EXPECT_EQ(projectDirName("/home/dev/my.app"), "-home-dev-my-app");
}
