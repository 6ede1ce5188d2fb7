/*
 * Writes and reads the byte code of one formula in a buffer of fixed size, with a single cursor
 * for both directions. Emitting goes through Reserve, which records an error rather than write
 * past the end; a caller that rereads or patches code moves the cursor back and must restore it
 * afterwards.
 */
#include "interp/frontend/byte_code.h"

#include <new>

#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

ByteCodeBuffer::ByteCodeBuffer(InterpreterContext* context, int32_t textLength)
    : context_(context), capacity_(0) {
  const int64_t n = textLength < 0 ? 0 : textLength;
  // 6 bytes per character covers an operand instruction and an operator for each, and 8 spare bytes
  // the end opcode, a leading negation and an array-argument marker.
  const int64_t bytes = 6 * n + 8;
  // When this allocation fails capacity_ stays 0, so a later emit records an overflow and
  // NextOpcode returns kOpEnd without touching the null buffer.
  code_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
  if (!code_) {
    RecordError(context_, kInterpNoMemory, {}, nullptr);
    return;
  }
  capacity_ = static_cast<int32_t>(bytes);
}

bool ByteCodeBuffer::Reserve(int32_t n) {
  if (n >= 0 && static_cast<int64_t>(cursor_) + n <= capacity_) return true;
  RecordError(context_, kInterpCodeOverflow, {}, nullptr);
  return false;
}

void ByteCodeBuffer::EmitOpcode(int32_t opcode) {
  if (!Reserve(1)) return;
  code_[static_cast<size_t>(cursor_++)] = static_cast<uint8_t>(static_cast<int8_t>(opcode));
}

void ByteCodeBuffer::EmitOperand(int32_t operand) {
  if (!Reserve(4)) return;
  const uint32_t u = static_cast<uint32_t>(operand);
  for (int k = 0; k < 4; ++k) code_[static_cast<size_t>(cursor_++)] = static_cast<uint8_t>(u >> (8 * k));
}

int32_t ByteCodeBuffer::NextOpcode(int32_t& operand) {
  operand = 0;
  if (cursor_ < 0 || cursor_ >= capacity_) return kOpEnd;
  const int32_t opcode = static_cast<int8_t>(code_[static_cast<size_t>(cursor_++)]);
  if (HasOperand(opcode)) {
    // An operand cut short ends the program; moving the cursor to the end also stops loops that
    // test it.
    if (cursor_ + 4 > capacity_) {
      cursor_ = capacity_;
      return kOpEnd;
    }
    uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(code_[static_cast<size_t>(cursor_++)]) << (8 * k);
    operand = static_cast<int32_t>(u);
  }
  return opcode;
}

int32_t ByteCodeBuffer::CountBetween(int32_t from, int32_t to) {
  const int32_t saved = cursor_;
  cursor_ = from;
  // Two number operands and an add take 5 + 5 + 1 = 11 bytes and count as 3.
  int32_t count = 0, operand = 0;
  while (cursor_ < to && cursor_ < capacity_) {
    NextOpcode(operand);
    ++count;
  }
  cursor_ = saved;
  return count;
}

}  // namespace interp
