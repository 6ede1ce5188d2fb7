// The pull parser's element text against texts worked out by hand from the XML rules (entities,
// line ends, comments, CDATA, blanks in end tags), with the parser's place after it: whole, and
// fed from a source in pieces so that the element straddles the end of the first piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "xlsx/xml_pull.h"

namespace {

using sheet::xlsx::XmlPull;

struct TextCase {
  const char* element;  // inside <r>, followed by <next/>
  const char* text;     // what ReadElementText gives
};

const TextCase kTextCases[] = {
    {"<v>12.5</v>", "12.5"},
    {"<v></v>", ""},
    {"<v/>", ""},
    {"<v>a&amp;b&lt;c&#65;</v>", "a&b<cA"},
    {"<v>a\r\nb\rc</v>", "a\nb\nc"},
    {"<v>1</v >", "1"},
    {"<v>1<!--c-->2</v>", "1"},
    {"<v>1<?pi x?></v>", "1"},
    {"<x:v xmlns:x=\"urn:u\">7</x:v>", "7"},
    {"<v>  </v>", "  "},
    {"<v>  <w/>3</v>", "3"},
    {"<v><![CDATA[<x>&amp;]]></v>", "<x>&amp;"},
    {"<vv>3</vv>", "3"},
    {"<v>a>b</v>", "a>b"},
};

// Reads <r>...<next/></r>: the element's text, then the next event must be <next/> at its offset.
void ExpectTextThenNext(XmlPull& xml, const std::string& doc, const TextCase& c) {
  ASSERT_EQ(xml.Next(), XmlPull::Event::Start);  // <r>
  XmlPull::Event e = xml.Next();
  while (e == XmlPull::Event::Text) e = xml.Next();
  ASSERT_EQ(e, XmlPull::Event::Start) << xml.error();
  std::string text = "stale";
  ASSERT_TRUE(xml.ReadElementText(text)) << xml.error();
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(xml.depth(), 2u);
  ASSERT_EQ(xml.Next(), XmlPull::Event::Start) << xml.error();
  EXPECT_EQ(xml.name(), "next");
  EXPECT_EQ(xml.tokenBegin(), doc.find("<next/>"));
  EXPECT_EQ(xml.Next(), XmlPull::Event::End);
  EXPECT_EQ(xml.Next(), XmlPull::Event::End);
  EXPECT_EQ(xml.name(), "r");
  EXPECT_EQ(xml.Next(), XmlPull::Event::Done);
}

TEST(XmlPull, ElementTextIsReadAsTheXmlRulesGiveIt) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.element);
    const std::string doc = std::string("<r>") + c.element + "<next/></r>";
    XmlPull xml(doc);
    ExpectTextThenNext(xml, doc, c);
  }
}

TEST(XmlPull, ElementTextAcrossTheEndOfTheFirstPieceReadsTheSame) {
  // The first piece a source is asked for is 4 KB: blanks before the element put each of its bytes
  // at that end in turn.
  for (const TextCase& c : kTextCases) {
    const size_t length = std::strlen(c.element);
    for (size_t shift = 0; shift <= length + 2; ++shift) {
      SCOPED_TRACE(testing::Message() << c.element << " shifted by " << shift);
      const std::string doc = "<r>" + std::string(4096 - 3 - length - 2 + shift, ' ') + c.element + "<next/></r>";
      size_t at = 0;
      XmlPull xml([&](char* buffer, size_t size) {
        const size_t n = std::min(size, doc.size() - at);
        std::memcpy(buffer, doc.data() + at, n);
        at += n;
        return n;
      });
      ExpectTextThenNext(xml, doc, c);
    }
  }
}

TEST(XmlPull, AnElementClosedByAnotherNameIsRefused) {
  for (const char* doc : {"<r><v>1</w></r>", "<r><v>1</vx></r>", "<r><x:v>1</v></r>"}) {
    SCOPED_TRACE(doc);
    XmlPull xml{std::string_view(doc)};
    ASSERT_EQ(xml.Next(), XmlPull::Event::Start);
    ASSERT_EQ(xml.Next(), XmlPull::Event::Start);
    std::string text;
    EXPECT_FALSE(xml.ReadElementText(text));
    EXPECT_TRUE(xml.failed());
    EXPECT_NE(xml.error().find("does not match"), std::string::npos) << xml.error();
  }
}

}  // namespace
