// Reads a fuzz input as a sequence of fixed-size fields and short texts, for the targets that build
// structured values from the bytes. Header-only; no dependencies beyond the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Takes fields from the input in turn; once the input runs out, fields read as zeros and texts end.
class FieldReader {
 public:
  FieldReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // The next sizeof(T) bytes as a T (any bits), zero-filled past the end of the input.
  template <typename T>
  T Take() {
    T value{};
    unsigned char bytes[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T) && pos_ < size_; ++i) bytes[i] = data_[pos_++];
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
  // Up to length bytes as a text, shorter when the input runs out.
  std::string Text(size_t length) {
    std::string text;
    while (text.size() < length && pos_ < size_) text.push_back(static_cast<char>(data_[pos_++]));
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};
