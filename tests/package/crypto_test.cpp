/*
 * Checks the crypto helpers: SHA-1 and SHA-512 against published digests of "abc", an incremental
 * Hasher against the one-shot digest, base64 round trips and the rejection of non-canonical text,
 * strict base32 decoding, and AES-256-CBC decryption of blocks that the test encryptor produced.
 */
#include <gtest/gtest.h>

#include "support/package_test_support.hpp"
#include "support/protect.hpp"
#include "util/crypto.hpp"

namespace norvane {
namespace {

using test::hex;

TEST(Crypto, DigestsMatchKnownValues) {
  auto one = sha1(as_bytes_of("abc"));
  ASSERT_TRUE(one);
  EXPECT_EQ(hex(*one), "a9993e364706816aba3e25717850c26c9cd0d89d");
  auto big = sha512(as_bytes_of("abc"));
  ASSERT_TRUE(big);
  // Only the first 32 hex characters (16 of the 64 digest bytes) are compared.
  EXPECT_EQ(hex(*big).substr(0, 32), "ddaf35a193617abacc417349ae204131");

  auto hasher = Hasher::sha1();
  ASSERT_TRUE(hasher);
  // Splitting the input as "a" + "bc" must give the same digest as hashing "abc" at once.
  ASSERT_TRUE(hasher->update(as_bytes_of("a")));
  ASSERT_TRUE(hasher->update(as_bytes_of("bc")));
  auto digest = hasher->finish();
  ASSERT_TRUE(digest);
  EXPECT_EQ(hex(*digest), hex(*one));
}

TEST(Crypto, Base64RoundTripAndCanonicalForm) {
  // Lengths 0 to 6 cover every remainder mod 3, so each padding shape round-trips.
  for (std::string text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    std::string encoded = base64_encode(as_bytes_of(text));
    auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), text);
  }
  EXPECT_EQ(base64_encode(as_bytes_of("foobar")), "Zm9vYmFy");
  // An inner '=' is rejected, missing padding ("Zg") is rejected, and so are leftover bits that
  // are not zero.
  EXPECT_FALSE(base64_decode("Zm9=YmFy"));
  EXPECT_FALSE(base64_decode("Zg"));
  EXPECT_FALSE(base64_decode("Zh=="));  // unused bits set
}

TEST(Crypto, Base32IsStrict) {
  auto foobar = base32_decode("MZXW6YTBOI");
  ASSERT_TRUE(foobar);
  EXPECT_EQ(std::string(foobar->begin(), foobar->end()), "foobar");
  // "MY" carries 10 bits. The first 8 make 'f' and the last 2 are discarded.
  auto f = base32_decode("MY");  // leftover bits are dropped
  ASSERT_TRUE(f);
  EXPECT_EQ(std::string(f->begin(), f->end()), "f");
  // Lowercase letters, any '=' padding and characters outside the alphabet such as '1' are all
  // refused.
  EXPECT_FALSE(base32_decode("mzxw6ytboi"));
  EXPECT_FALSE(base32_decode("MY======"));
  EXPECT_FALSE(base32_decode("MZ1W"));
  EXPECT_EQ(test::base32_encode(as_bytes_of("foobar")), "MZXW6YTBOI");
}

TEST(Crypto, AesCbcDecryptsWhatBcryptEncrypted) {
  std::array<std::uint8_t, 32> key{};
  std::array<std::uint8_t, 16> iv{};
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 16; ++i) iv[i] = static_cast<std::uint8_t>(100 + i);
  // 48 bytes is exactly three blocks. The decrypt returns the same 48 bytes, so it removes no
  // padding.
  Bytes plain(48);
  for (int i = 0; i < 48; ++i) plain[i] = static_cast<std::uint8_t>(i * 3);
  Bytes cipher = test::encrypt_blocks(key, iv, plain);
  auto back = aes256_cbc_decrypt(key, iv, cipher);
  ASSERT_TRUE(back) << back.error().debug();
  EXPECT_EQ(*back, plain);
}

}  // namespace
}  // namespace norvane
