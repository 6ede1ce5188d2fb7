// Rendering of a text section: literals around "@", which stands for the text itself.
#include "numfmt/render.h"

namespace sheet::numfmt {

std::wstring RenderTextSection(const Section& section, std::wstring_view value) {
  std::wstring text;
  for (const Token& token : section.tokens) {
    switch (token.kind) {
      case TokenKind::Literal: text += token.text; break;
      case TokenKind::TextValue: text += value; break;
      case TokenKind::Point: text += L'.'; break;
      case TokenKind::Comma: text += L','; break;
      case TokenKind::Percent: text += L'%'; break;
      case TokenKind::Slash: text += L'/'; break;
      default: break;
    }
  }
  return text;
}

}  // namespace sheet::numfmt
