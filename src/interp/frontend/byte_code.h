// The compiled form of one formula: a postfix program over the nodes of the model's node table.
// Each instruction is one signed opcode byte; opcodes 1 to 6 carry a 32-bit little-endian node id
// (1-based) stored unaligned right after it. Every program ends with opcode 7.
#pragma once
#include <cstdint>
#include <memory>

namespace interp {

struct InterpreterContext;

enum ByteOpcode : int8_t {
  kOpCall = 1,          // call the function that the call node describes
  kOpConstant = 2,      // push a constant node: TRUE, FALSE, an error literal, the missing argument
  kOpReference = 3,     // push a cell, range or defined-name node
  kOpNumber = 4,        // push a number node
  kOpString = 5,        // push a string node's text
  kOpArray = 6,         // push an array-constant node
  kOpEnd = 7,           // end of the program
  kOpCloseParen = 11,   // end of a parenthesised expression
  kOpNegate = 12,
  kOpPercent = 13,
  kOpPowerOp = 14,
  kOpMultiply = 15,
  kOpDivide = 16,
  kOpAdd = 17,
  kOpSubtractOp = 18,
  kOpConcat = 19,
  kOpEqual = 20,
  kOpLess = 21,
  kOpGreater = 22,
  kOpLessEqual = 23,
  kOpGreaterEqual = 24,
  kOpNotEqual = 25,
  kOpArrayArgument = 26,  // the arguments that follow are taken element by element
};

constexpr bool HasOperand(int32_t opcode) { return opcode >= kOpCall && opcode <= kOpArray; }

// Calls visit(opcode, operand) for each instruction of the code between begin and end (operand 0
// for opcodes without one); an instruction cut short at the end is not visited.
template <typename Visit>
void ForEachInstruction(const uint8_t* begin, const uint8_t* end, Visit&& visit) {
  while (begin < end) {
    const int32_t opcode = static_cast<int8_t>(*begin++);
    uint32_t operand = 0;
    if (HasOperand(opcode)) {
      if (end - begin < 4) return;
      for (int k = 0; k < 4; ++k) operand |= static_cast<uint32_t>(*begin++) << (8 * k);
    }
    visit(opcode, static_cast<int32_t>(operand));
  }
}

class ByteCodeBuffer {
 public:
  // Room for the longest program a formula of textLength characters compiles to: every character
  // can start at most one operand instruction (5 bytes) and one operator byte, plus the end
  // opcode and the negation and array-argument bytes the parser adds.
  ByteCodeBuffer(InterpreterContext* context, int32_t textLength);

  // True when n more bytes fit; otherwise error 20 (code overflow) and false.
  bool Reserve(int32_t n);
  void EmitOpcode(int32_t opcode);
  void EmitOperand(int32_t operand);
  // Reads the instruction at the cursor and steps over it; the operand is 0 for opcodes without one.
  int32_t NextOpcode(int32_t& operand);
  // The number of instructions between two instruction boundaries; the cursor is kept.
  int32_t CountBetween(int32_t from, int32_t to);

  int32_t Position() const { return cursor_; }
  void SetPosition(int32_t position) { cursor_ = position; }
  void Rewind() { cursor_ = 0; }
  int32_t capacity() const { return capacity_; }
  const uint8_t* data() const { return code_.get(); }

 private:
  InterpreterContext* context_;
  int32_t capacity_;
  int32_t cursor_ = 0;
  std::unique_ptr<uint8_t[]> code_;
};

}  // namespace interp
