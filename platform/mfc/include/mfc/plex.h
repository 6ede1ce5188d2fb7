// Node storage for CList and CMap: nodes are taken from blocks of a fixed number of nodes and
// go back to a free list, as in the class library (the block size is the collections' nBlockSize).
#pragma once

#include <memory>
#include <vector>

#include "mfc/base.h"

namespace mfc::detail {

// Node must be default-constructible and have a `Node* next` member used while it is free.
template <typename Node>
class NodePool {
 public:
  explicit NodePool(INT_PTR blockSize) : blockSize_(blockSize > 0 ? static_cast<size_t>(blockSize) : 10) {}

  Node* Acquire() {
    if (!free_) {
      auto block = std::make_unique<Node[]>(blockSize_);
      for (size_t i = blockSize_; i-- > 0;) {
        block[i].next = free_;
        free_ = &block[i];
      }
      blocks_.push_back(std::move(block));
    }
    Node* node = free_;
    free_ = node->next;
    node->next = nullptr;
    return node;
  }

  void Release(Node* node) noexcept {
    node->next = free_;
    free_ = node;
  }

  // Frees every block; only when no node is in use any more.
  void Clear() noexcept {
    blocks_.clear();
    free_ = nullptr;
  }

 private:
  size_t blockSize_;
  std::vector<std::unique_ptr<Node[]>> blocks_;
  Node* free_ = nullptr;
};

}  // namespace mfc::detail
