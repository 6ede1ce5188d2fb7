#include "interp/values/text_coercion.h"

namespace interp {

bool ConvertText(const TypedValue& text, TypedValue& out) {
  InterpreterContext* context = text.context();
  if (!context || !context->textConverter) return false;
  out.SetContext(context);
  if (!context->textConverter->CoerceText(kCoerceNumberElseDate, text.text(), out, context->currentCell)) return false;
  // A converter hands back a number; anything else counts as a failed conversion.
  return out.kind() == kKindInteger || out.kind() == kKindReal;
}

bool OnTransitionSheet(const InterpreterContext* context) {
  if (!context || !context->currentCell || !context->textConverter) return false;
  return context->textConverter->IsTransitionEvalSheet(context->currentCell->book, context->currentCell->sheet);
}

}  // namespace interp
