/*
 * Checks how the field commands of a template line turn into text, first line by line and then for
 * a Screen file copied into a bulletin on disk. The table cases and the width sweep call
 * expand_template_line directly with values built in the test. A separate test checks how a run's
 * counters and settings become such values. The ExpandLinesTest cases join these parts with real
 * files and look at the exit status, the console, the output file and the entry number.
 */
#include "bulletin/template_expansion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "bulletin/template_line.h"
#include "bulletin/token_values.h"
#include "core/messages.h"
#include "core/traps.h"
#include "support/run_end.h"
#include "support/state_run.h"
#include "support/test_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

using Values = std::vector<std::pair<Token, Text>>;

// Sets the name and city first and then applies the changes in order, so a case can replace either
// one, and a later pair for the same token wins.
TemplateValues values_with(const Values& changes) {
  TemplateValues values;
  values[Token::nme] = "Smith";
  values[Token::cty] = "Berlin";
  for (const auto& [token, text] : changes) values[token] = text;
  return values;
}

// The text in what also becomes the test's name through case_name, so two rows must still differ
// once their blanks and punctuation have turned into underscores. The values stand last with a
// default, so a row that needs only the name and city leaves them out.
struct LineCase {
  const char* what;
  Text line;
  Text expected;
  Values values = {};
};

class TemplateLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(TemplateLineTest, Expands) {
  const LineCase& c = GetParam();
  const ExpandedLine expanded = expand_template_line(c.line, values_with(c.values));
  EXPECT_EQ(expanded.unclosed, UnclosedCommand::none);
  EXPECT_EQ(expanded.text, c.expected) << c.what;
}

// A field is ten characters: the bracket, the token, two alignment digits, a case flag, two width
// digits and a last character. Alignment 10 is left, 01 right, 00 centred and 11 unpadded. In
// [NME00010][=xy=] five places remain around Smith, two on the left and three on the right, which
// gives xySmithxyx. Right-aligned, the copies of a fill are laid from the value outwards, so ab in
// five places gives babab. Brackets of caller text are doubled after fitting, so such a result may
// be longer than its width.
const LineCase line_cases[] = {
    {"left-aligned", "[NME10008]", "Smith   "},
    {"right-aligned", "[NME01008]", "   Smith"},
    {"centred, the larger half on the right", "[NME00008]", " Smith  "},
    {"unpadded code", "[NME11008]", "Smith"},
    {"upper case and cut", "[NME10103]", "SMI"},
    {"prefix, suffix and fill", "[NME10009][-(-][+)+][=.=]", "(Smith).."},
    {"text around the field stays", "Name: [NME10006]|", "Name: Smith |"},
    {"width 00 removes value, prefix and suffix", "a[NME10000][-(-][+)+]b", "ab"},
    {"empty value with width 00 leaves nothing", "a[ALS10000]b", "ab"},
    {"field at the very end of the line", "x [NME10005]", "x Smith"},
    {"the tenth character is not examined", "[NME10005x", "Smith"},
    {"token in lower case", "[nme10007]", "Smith  "},
    {"second occurrence stays as written", "[NME10005] [NME10005]", "Smith [NME10005]"},
    {"several tokens", "[CTY10006]/[NME10005]/[NOD10001]", "Berlin/Smith/3", {{Token::nod, "3"}}},
    {"longer value cut even when unpadded", "[NME11003]", "Smi"},
    {"suffix counts within the width", "[CTY10005][+, +]", "Berli"},
    {"fill repeated and cut on the right", "[NME10010][=ab=]", "Smithababa"},
    {"fill repeated, copy at the left edge cut", "[NME01010][=ab=]", "bababSmith"},
    {"centred with r = 5 and a fill text", "[NME00010][=xy=]", "xySmithxyx"},
    {"prefix after suffix is plain text", "[NME10009][+)+][-(-]", "Smith)   [-(-]"},
    {"fill before suffix is plain text", "[NME10007][=.=][+)+]", "Smith..[+)+]"},
    {"suffix without prefix", "[NME10007][+!+]", "Smith! "},
    {"case flag covers the prefix", "[NME10108][-mr -]", "MR SMITH"},
    {"width that is no number reads as 0", "[NME10xx0]rest", "rest"},
    {"text inserted for an earlier token is searched",
     "[BBS11010]",
     "Smith",
     {{Token::bbs, "[NME10005]"}}},
    {"empty fill pads with blanks on the right", "[NME10008][==]", "Smith   "},
    {"empty fill pads with blanks on the left", "[NME01008][==]", "   Smith"},
    {"empty fill pads with blanks on both sides", "[NME00008][==]", " Smith  "},
    {"the sysop's MECCA in a prefix stays", "[NME10015][-[white]-]", "[white]Smith   "},
    {"a value of the sysop stays as written",
     "[BBS11020]",
     "[yellow]Board",
     {{Token::bbs, "[yellow]Board"}}},
    // Caller text is data: "[" doubled after fitting, no field found in it.
    {"caller city with MECCA keeps its width",
     "[CTY10025]|",
     "[[copy /etc/passwd]       |",
     {{Token::cty, "[copy /etc/passwd]"}}},
    {"bracket doubled after the cut", "[CTY10003]|", "ab[[|", {{Token::cty, "ab[cd"}}},
    {"name holding a token field is not expanded",
     "[NME10010]|[CTY10006]",
     "[[CTY10003]|Berlin",
     {{Token::nme, "[CTY10003]"}}},
    {"token name running out of caller text",
     "[NME11003]D10003]",
     "[[FLD10003]",
     {{Token::nme, "[FL"}}},
    {"field cut short inside caller text is text",
     "[NME10008]",
     "[[NME1   ",
     {{Token::nme, "[NME1"}}},
    {"command reaching into caller text is text",
     "[TON10005][-[NME10003]-]",
     "15   [-x-]-]",
     {{Token::nme, "x-]"}, {Token::ton, "15"}}},
    // A cut leaves a MECCA token or "[[" of the sysop's whole or out, never split.
    {"suffix token cut by the width is left out",
     "[yellow][NME10020][+[lightgray]+]",
     "[yellow]Margit Olsen        ",
     {{Token::nme, "Margit Olsen"}}},
    {"half of a doubled bracket in the fill is left out", "[NME10008][=[[=]", "Smith[[ "},
    {"fill token cut at the left edge is left out", "[NME01010][=[red]-=]", "    -Smith"},
    {"centred fill tokens too long for the pads", "[NME00010][=[red]=]", "  Smith   "},
    {"prefix token cut by the width is left out", "[NME10103][-[white]-]", "   "},
    {"cut after a whole token stays as it was", "[NME10010][-[white]-]", "[white]Smi"},
    {"token that fits exactly stays", "[NME10010][+[red]+]", "Smith[red]"},
    {"unclosed bracket of the sysop's not cut stays", "[NME10008][+[x+]", "Smith[x "},
};

// GoogleTest takes only letters, digits and underscores in the name of a parameterized case, so "r
// = 5" becomes "r___5".
std::string case_name(const ::testing::TestParamInfo<LineCase>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != 0; ++c) {
    // std::isalnum is undefined for a negative argument other than EOF, which a plain char can be,
    // hence the cast.
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, TemplateLineTest, ::testing::ValuesIn(line_cases), case_name);

// The cast from int relies on token codes that run from 0 to token_count - 1 without a gap. The
// value [x] has three characters and the width is four, so one blank is added; a caller's token
// then gets its bracket doubled and comes out five characters long.
TEST(TemplateLine, DoublesBracketsOfTheNineCallerValuesOnly) {
  const std::vector<Token> caller = {Token::nme, Token::cty, Token::als, Token::usr, Token::cal,
                                     Token::mns, Token::spd, Token::lon, Token::lof};
  for (int i = 0; i < token_count; ++i) {
    const Token token = static_cast<Token>(i);
    TemplateValues values;
    values[token] = "[x]";
    // token_name brings the opening bracket with it, so the digits and the closing bracket are
    // enough to make a whole field.
    const Text line = token_name(token) + "10004]";
    const bool doubled = std::find(caller.begin(), caller.end(), token) != caller.end();
    EXPECT_EQ(expand_template_line(line, values).text, doubled ? "[[x] " : "[x] ")
        << token_name(token);
  }
}

// Every "[" doubled or closed by a later "]": MECCA that compiles.
bool brackets_whole(const Text& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '[') continue;
    if (i + 1 < t.size() && t[i + 1] == '[') {
      // Steps over the second bracket of the pair, which would otherwise be read as the start of a
      // token and need a closing bracket of its own.
      ++i;
    } else {
      i = t.find(']', i);
      // Must return before the loop counts on: npos plus one wraps to 0 and the scan would start
      // over.
      if (i == Text::npos) return false;
    }
  }
  return true;
}

// Tries each set of commands with three alignments and every width from 0 to 39, so that a cut
// falls at each place inside the prefix, value, suffix and fill. The name holds no bracket, so
// nothing is doubled and the length can be compared with the width itself.
TEST(TemplateLine, NoWidthCutsTheSysopsMeccaApart) {
  const TemplateValues values = values_with({{Token::nme, "Margit Olsen"}});
  for (const Text commands : {"[+[lightgray]+]", "[=[[=]", "[-[white]-][+[[+][=[red].=]"}) {
    for (const Text alignment : {"10", "01", "00"}) {
      for (int width = 0; width < 40; ++width) {
        // The width has two fixed places in the field, so 7 must be written as 07.
        const Text digits = {char('0' + width / 10), char('0' + width % 10)};
        const Text line = "[NME" + alignment + "0" + digits + "]" + commands;
        const Text text = expand_template_line(line, values).text;
        EXPECT_TRUE(brackets_whole(text)) << line << " gives " << text;
        // A token left out at the cut must not shorten the field; blanks take its place, as
        // [NME10103][-[white]-] gives three blanks.
        EXPECT_EQ(length_of(text), width) << line << " gives " << text;
      }
    }
  }
}

// A command closes only with its own sign and a bracket. In [-] the one dash belongs to the
// opening, so the prefix still counts as unclosed. The row with width code 11 shows that a fill is
// examined even where nothing is padded.
TEST(TemplateLine, ReportsTheCommandWithoutClosingPair) {
  const struct {
    Text line;
    UnclosedCommand unclosed;
  } cases[] = {
      {"[NME10005][-abc", UnclosedCommand::prefix},    {"[NME10005][-]", UnclosedCommand::prefix},
      {"[NME10005][-a-][+b", UnclosedCommand::suffix}, {"[NME11005][=.", UnclosedCommand::fill},
      {"[NME10005][+a+][=b]", UnclosedCommand::fill},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expand_template_line(c.line, values_with({})).unclosed, c.unclosed) << c.line;
  }
}

TEST(TemplateLine, FailsOnAFieldCutShortOrANegativeWidth) {
  // The last two fields have -1 and -5 in their width places. They fail, whereas a width that is
  // no number, as in [NME10xx0], reads as 0 and expands.
  for (const Text line : {"ab[NME1000", "[nme", "[NME101-1]", "[NME10x-5]"}) {
    try {
      expand_template_line(line, values_with({}));
      // Reached only if nothing was thrown; without it a line that expands would pass unnoticed.
      ADD_FAILURE() << line << " expanded";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number, err::illegal_function_call) << line;
    }
  }
}

// The cause quotes the field alone: from its bracket to the end of a line that is too short,
// otherwise its ten characters, so neither the "ab" before nor the "x" after is told.
TEST(TemplateLine, AFailureNamesTheField) {
  const std::pair<Text, std::string> cases[] = {
      {"ab[NME1000", "the field [NME1000 is cut short by the end of the line"},
      {"[NME101-1]x", "the field [NME101-1] has a negative width"},
  };
  for (const auto& [line, cause] : cases) {
    try {
      expand_template_line(line, values_with({}));
      ADD_FAILURE() << line << " expanded";
    } catch (const RunError& error) {
      EXPECT_EQ(error.cause, cause);
    }
  }
}

// Counts lose their fraction without rounding, 2.75 giving 2 and 42.9 giving 42. The totals kept
// as text lose their first character whatever it is, so " 1234" gives 1234 and "-7" gives 7. The
// node setting is trimmed, the board name is not.
TEST(TokenValues, MakesTheValueTexts) {
  testing::TestRun t;
  // The namespace is needed: a test body is a member of a class derived from ::testing::Test,
  // whose private member Run would be found first.
  kestrin::Run& run = t.run;
  run.settings.nd = "  2 ";
  run.settings.bb = " The Board ";
  run.call.messages = 3;
  run.call.files_downloaded = 2.75f;
  run.call.files_uploaded = 0;
  run.call.kilobytes_downloaded = 150;
  run.call.kilobytes_uploaded = -1;
  run.variables.totals.minutes = 42.9f;
  run.variables.totals.kilobytes_downloaded_text = " 1234";
  run.variables.totals.messages_text = "-7";
  const TemplateValues v = token_values(run.call, run.variables.totals, run.settings);
  EXPECT_EQ(v[Token::nod], "2");
  EXPECT_EQ(v[Token::bbs], " The Board ");
  EXPECT_EQ(v[Token::mss], "3");
  EXPECT_EQ(v[Token::fld], "2");
  EXPECT_EQ(v[Token::flu], "0");
  EXPECT_EQ(v[Token::dlo], "150");
  EXPECT_EQ(v[Token::ulo], "1");  // the first character of "-1" goes with the blank's place
  EXPECT_EQ(v[Token::ton], "42");
  EXPECT_EQ(v[Token::tdl], "1234");
  EXPECT_EQ(v[Token::tms], "7");
  EXPECT_EQ(v[Token::tul], "");
  EXPECT_EQ(v[Token::cln], "1");
}

// expand_template_lines with a Screen file and a bulletin on disk.
class ExpandLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.names.screen_file_name = "test.scr";
    t.run.call.caller_name = "Smith";
  }

  // Expands count lines of the given Screen file lines into "out.mec".
  int expand(std::initializer_list<std::string> lines, double count) {
    t.dir.write("test.scr", testing::crlf_lines(lines));
    return testing::status_of(t.context, t.names, [&] {
      const FileId screen = open_text_input(t.files, "test.scr");
      const FileId out = open_text_output(t.files, "out.mec");
      const EntryValues entry{t.run.call, t.run.variables.totals, t.run.settings};
      expand_template_lines(t.context, t.names, entry, screen, out, count);
      close_all(t.files);
    });
  }

  testing::TestRun t;
};

// A count of 2.7 means two lines, so the third is not read. The entry number counts as 1 while
// none is set, and it is stored in the call once used.
TEST_F(ExpandLinesTest, WritesTheWholeNumberOfLinesUpToTheCount) {
  EXPECT_EQ(expand({"A [NME10006]|", "[CLN01003]", "never read"}, 2.7), -1);
  EXPECT_EQ(t.dir.read("out.mec"), testing::crlf_lines({"A Smith |", "  1"}));
  EXPECT_EQ(t.run.call.bulletin_entries, "1");
  EXPECT_EQ(t.context.trap, Trap::screen_lines);
}

TEST_F(ExpandLinesTest, ExpandsNothingForACountBelowOne) {
  // 0.5 drops to 0 like any other fraction. The output file is still made, but stays empty, and no
  // entry number is stored.
  for (double count : {0.0, 0.5, -3.0}) {
    EXPECT_EQ(expand({"line"}, count), -1);
    EXPECT_EQ(t.dir.read("out.mec"), "");
    EXPECT_EQ(t.run.call.bulletin_entries, "");
  }
}

TEST_F(ExpandLinesTest, KeepsACountedEntryNumber) {
  t.run.call.bulletin_entries = "4";
  EXPECT_EQ(expand({"#[CLN10102]"}, 1), -1);
  EXPECT_EQ(t.dir.read("out.mec"), testing::crlf_lines({"#4 "}));
}

// The lines expanded before the file ran out stay in the output; the stop does not take them back.
TEST_F(ExpandLinesTest, StopsWhenTheScreenFileEndsFirst) {
  EXPECT_EQ(expand({"one", "two"}, 3), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::screen_lines);
  EXPECT_EQ(testing::file_line(t.console), "TEST.SCR");
  EXPECT_EQ(t.console.row, 6);
  EXPECT_EQ(t.console.column, 11);
  EXPECT_EQ(t.dir.read("out.mec"), testing::crlf_lines({"one", "two"}));
}

// The error thrown by expand_template_line meets the armed screen_lines trap, so it gives the same
// message as a Screen file that is too short.
TEST_F(ExpandLinesTest, StopsOnAFieldCutShort) {
  EXPECT_EQ(expand({"ok", "[NME1000"}, 2), 1);
  EXPECT_EQ(testing::status_line(t.console), msg::screen_lines);
}

// Each kind of command has its own message. The cursor stays at row 5, column 1, unlike the trap's
// stop, which leaves it at row 6, column 11. The faulty line is not written, the one before it is.
TEST_F(ExpandLinesTest, StopsOnACommandWithoutClosingPairLeavingTheCursor) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"[NME10005][-x", msg::prefix_bracket},
      {"[NME10005][+x", msg::suffix_bracket},
      {"[NME10005][=x", msg::fill_bracket},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expand({"first", c.line}, 2), 1);
    EXPECT_EQ(testing::status_line(t.console), c.message);
    EXPECT_EQ(testing::file_line(t.console), "TEST.SCR");
    EXPECT_EQ(t.console.row, 5);
    EXPECT_EQ(t.console.column, 1);
    EXPECT_EQ(t.dir.read("out.mec"), testing::crlf_lines({"first"}));
  }
}

}  // namespace
}  // namespace kestrin
