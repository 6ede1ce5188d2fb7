// The error table and its override file: built-in texts, the fallback text, and the file's
// replacements with the reader's edge cases (case of tag names, attributes, long lines, faults).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "objectmodel/sdk_errors.h"

namespace {

using Ambrel::CErrorMap;

class ErrorMapTest : public ::testing::Test {
 protected:
  // Each test runs in a process of its own and processes run in parallel: the file name carries
  // the process id.
  void SetUp() override {
    path = ::testing::TempDir() + "AmbrelSDK_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".err";
  }
  void TearDown() override { std::remove(path.c_str()); }
  void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string path;
  static inline int counter = 0;
};

TEST_F(ErrorMapTest, BuiltInTextsAndTheFallback) {
  CErrorMap map(path + ".missing");
  EXPECT_EQ(map.GetText(1, 43), L"AmbrelSDK: Array is being accessed outside its bounds.");
  EXPECT_EQ(map.GetText(5, 23), L"AmbrelSDK: Invalid Call to Matlab Function. Matlab Error Code = %d.");
  const std::wstring fallback = map.GetText(1, 54);
  EXPECT_EQ(fallback, L"AmbrelSDK: Unexpected error. Please contact Technical Support. Error = 54, Theme = 1");
  EXPECT_EQ(fallback.find(L'\0'), std::wstring::npos) << "no padding after the text";
  EXPECT_EQ(Ambrel::ErrorKey(1, 43), 689u);
}

TEST_F(ErrorMapTest, TheFileReplacesAndAddsTexts) {
  Write("<?xml version=\"1.0\"?>\n"
        "<TErrors>\n<Theme>1</Theme>\n<ID>27</ID>\n<Error>Index out of range, friend.</Error>\n</TErrors>\n"
        "<!-- a comment -->\n"
        "<TErrors note=\"kept\">\n<Theme>2</Theme>\n<ID>7</ID>\n<Error>New text</Error>\n</TErrors>\n"
        "<TErrors>\n<ID>8</ID>\n<Error>Theme of the one before</Error>\n</TErrors>\n"
        "<terrors>\n<Theme>1</Theme>\n<ID>43</ID>\n<Error>skipped: tag names are exact</Error>\n</terrors>\n");
  CErrorMap map(path);
  EXPECT_EQ(map.GetText(1, 27), L"Index out of range, friend.");
  EXPECT_EQ(map.GetText(2, 7), L"New text");
  EXPECT_EQ(map.GetText(2, 8), L"Theme of the one before");
  // The last element (lower case) is not a TErrors element; its texts still fill the pending
  // record, which nothing stores.
  EXPECT_EQ(map.GetText(1, 43), L"AmbrelSDK: Array is being accessed outside its bounds.");
}

TEST_F(ErrorMapTest, AParseFaultKeepsWhatWasReadBefore) {
  Write("<TErrors>\n<Theme>1</Theme>\n<ID>44</ID>\n<Error>first</Error>\n</TErrors>\n"
        "<TErrors note=unquoted>\n<Theme>1</Theme>\n<ID>43</ID>\n<Error>never</Error>\n</TErrors>\n");
  CErrorMap map(path);
  EXPECT_EQ(map.GetText(1, 44), L"first");
  EXPECT_EQ(map.GetText(1, 43), L"AmbrelSDK: Array is being accessed outside its bounds.");
}

TEST_F(ErrorMapTest, LinesJoinWithoutTheirLeadingBlanksAndLongLinesComeInChunks) {
  const std::string longText(180, 'x');
  Write("<TErrors><Theme>1</Theme><ID>2</ID><Error>joined\n   text</Error></TErrors>\n"
        "<TErrors><Theme>1</Theme> <ID>3</ID><Error>blank read for Theme</Error></TErrors>\n"
        "<TErrors><Theme>1</Theme><ID>4</ID><Error>" + longText + "</Error></TErrors>\n");
  CErrorMap map(path);
  EXPECT_EQ(map.GetText(1, 2), L"joinedtext");
  EXPECT_EQ(map.GetText(0, 3), L"blank read for Theme") << "the blank after </Theme> is Theme's text: theme 0";
  EXPECT_EQ(map.GetText(1, 4), std::wstring(180, L'x'));
}

TEST_F(ErrorMapTest, AnIncompleteTagAtTheEndEndsTheReadingNormally) {
  Write("<TErrors><Theme>1</Theme><ID>9</ID><Error>kept</Error></TErrors>\n<TErrors");
  CErrorMap map(path);
  EXPECT_EQ(map.GetText(1, 9), L"kept");
}

TEST(SolverException, CopiesShareOneRecord) {
  try {
    throw Ambrel::CSolverException(43);
  } catch (const Ambrel::CSolverException& e) {
    Ambrel::CSolverException copy(e);
    EXPECT_EQ(copy.GetError(), 43);
  }
}

}  // namespace
