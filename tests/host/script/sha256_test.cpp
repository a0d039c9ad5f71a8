/*
 * Checks the SHA-256 code from three sides: digests of whole messages against known hex strings, a
 * digest fed in pieces through add and closed with finish, and hex text read back into a digest.
 * The tests share no state, but each goes through digest_hex, so a mistake in the hex writing
 * shows up here as well.
 */
#include "host/script/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The messages of FIPS 180-4's examples and the padding's edges (55, 56 and 64 bytes: the
// length in the same block, in a block of its own, a whole block of message).
TEST(Sha256, GivesTheKnownDigests) {
  const struct {
    std::string message;
    const char* digest;
  } Cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& c : Cases) {
    EXPECT_EQ(digest_hex(sha256(c.message)), c.digest) << c.message.size() << " bytes";
  }
}

TEST(Sha256, AMessageAddedInPiecesGivesTheDigestOfTheWhole) {
  Sha256 hash;
  const std::string piece(1001, 'a');
  // Even rounds add 999 bytes and odd ones 1001, so 500 pairs of 2000 make 1,000,000 bytes.
  // Neither size is a multiple of the 64-byte block, so pieces keep ending inside a block.
  for (int i = 0; i < 1000; ++i) hash.add(piece.data(), i % 2 == 0 ? 999 : 1001);
  EXPECT_EQ(digest_hex(hash.finish()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, HexReadsBackAndRefusesAnythingElse) {
  const Sha256Digest digest = sha256("abc");
  Sha256Digest read{};
  ASSERT_TRUE(parse_digest_hex(digest_hex(digest), read));
  EXPECT_EQ(read, digest);
  // One digit short, one too many, capitals, a letter past f in the last place, and nothing at
  // all.
  for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'),
                                 std::string(63, '0') + "g", std::string()}) {
    EXPECT_FALSE(parse_digest_hex(bad, read)) << bad;
  }
}

}  // namespace
