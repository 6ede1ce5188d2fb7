// Exports that test companion macro modules call through CALL.
#include <cstdint>
#include <cstring>

extern "C" {

__attribute__((visibility("default"))) double AddTwo(double a, double b) { return a + b; }

__attribute__((visibility("default"))) double Weighted(double a, double b, double c) { return a + 10 * b + 100 * c; }

__attribute__((visibility("default"))) int32_t TextLength(const char* text) {
  return text ? static_cast<int32_t>(std::strlen(text)) : -1;
}
}
