// SHA-256 (FIPS 180-4), for the digests a recording gives of the game files its run read: a
// replay elsewhere checks its own files against them before it starts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void add(const void* bytes, size_t count);
  Sha256Digest finish();  // the digest; the object is spent

 private:
  void block(const uint8_t* bytes);

  std::array<uint32_t, 8> state_;
  uint8_t pending_[64] = {};
  size_t pending_count_ = 0;
  uint64_t total_ = 0;
};

Sha256Digest sha256(const std::string& bytes);
// 64 lower-case hexadecimal digits, and back (false for anything else).
std::string digest_hex(const Sha256Digest& digest);
bool parse_digest_hex(const std::string& text, Sha256Digest& digest);
