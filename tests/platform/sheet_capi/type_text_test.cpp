// Type texts: what each valid text means, and a clear refusal of every invalid one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/capi/type_text.h"

using namespace sheet::capi;
using L = TypeLetter;

namespace {

// Runs ParseTypeText over two tables, one of accepted texts with their parsed parts and one of
// refused texts with a piece of the error message. Letters flattens the parsed arguments into one
// string, a space after each, so a whole list is compared at once. A last test holds the argument
// limit from the accepted side.
std::string Letters(const std::vector<TypeLetter>& letters) {
  std::string out;
  for (TypeLetter l : letters) out += std::string(Spelling(l)) + " ";
  return out;
}

struct Valid {
  const char* text;
  TypeLetter result;
  // Counts arguments from 1; 0 means an ordinary return value. A leading digit names the argument,
  // so 2BE has arguments B and E and answers through E. FF needs no digit: its first letter is
  // both result and argument 1.
  int inPlace;
  std::string arguments;
  std::string markers;  // of "#!$&" in that order
};

TEST(TypeText, ValidTexts) {
  const Valid cases[] = {
      {"JJ", L::J, 0, "J ", ""},
      {"JE", L::J, 0, "E ", ""},
      {"B", L::B, 0, "", ""},
      {"UUF%UF%F%", L::U, 0, "U F% U F% F% ", ""},
      {"RRFRFF", L::R, 0, "R F R F F ", ""},
      {"BBB#", L::B, 0, "B B ", "#"},
      {"BB!", L::B, 0, "B ", "!"},
      {"QQ$", L::Q, 0, "Q ", "$"},
      {"BB$&", L::B, 0, "B ", "$&"},
      {"K%K%", L::Kw, 0, "K% ", ""},
      {"1E", L::E, 1, "E ", ""},
      {"2BE", L::E, 2, "B E ", ""},
      {"FF", L::F, 1, "F ", ""},
      {"G%G%J", L::Gw, 1, "G% J ", ""},
      {"OO", L::O, 1, "O ", ""},
      {"BO%", L::B, 0, "O% ", ""},
      {"AHILMNCDPQ", L::A, 0, "H I L M N C D P Q ", ""},
  };
  for (const Valid& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto t = ParseTypeText(c.text, &error);
    // Stops here on failure, as the checks below dereference the result.
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->result, c.result);
    EXPECT_EQ(t->inPlaceArgument, c.inPlace);
    EXPECT_EQ(Letters(t->arguments), c.arguments);
    std::string markers = std::string(t->macroEquivalent ? "#" : "") + (t->isVolatile ? "!" : "") +
                          (t->threadSafe ? "$" : "") + (t->clusterSafe ? "&" : "");
    EXPECT_EQ(markers, c.markers);
  }
}

struct Invalid {
  // A std::string, unlike in Valid, because the overlong text is assembled at run time.
  std::string text;
  std::string reason;  // a part of the message
};

TEST(TypeText, InvalidTextsAreRefusedWithAReason) {
  // Positions count from 1 and include the result letter, so the X in BX is at 2. 3EE fails
  // because it has just two arguments.
  const Invalid cases[] = {
      {"", "empty"},
      {"Z", "no result letter"},
      {"b", "no result letter"},
      {"BX", "unknown type letter 'X' at position 2"},
      {"BB%", "unknown type letter 'B%'"},
      {"BJj", "unknown type letter 'j'"},
      {"1", "argument 1, which the text does not have"},
      {"3EE", "argument 3"},
      {"1B", "passed by value"},
      {"FB", "must have the same letter"},
      {"F%F", "must have the same letter"},
      {"B#$", "cannot be thread-safe"},
      {"B##", "given twice"},
      {"B#B", "argument letter after a marker"},
      {"B" + std::string(256, 'B'), "more than 255 arguments"},
  };
  for (const Invalid& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(ParseTypeText(c.text, &error));
    // Looks for a fragment, so the rest of the message may be reworded freely.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(TypeText, TwoHundredFiftyFiveArgumentsAreAllowed) {
  // The first B is the result and the other 255 are arguments; one more is refused in the table
  // above.
  const auto t = ParseTypeText("B" + std::string(255, 'B'));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->arguments.size(), 255u);
}

}  // namespace
