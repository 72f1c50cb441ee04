/*
 * Writes files of known content, from empty to a million bytes, and compares what
 * os::sha256_file_hex returns with fixed digests; a missing file has to give an error instead.
 */
#include "platform/os/sha256.h"

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace {

TEST(Sha256, DigestsOfKnownFiles) {
  testing::TempFolder folder;
  struct Case {
    std::string content;
    std::string digest;
  };
  // FIPS 180-2 examples, and one longer than the read buffer.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    auto digest = os::sha256_file_hex(folder.write("file", c.content));
    ASSERT_TRUE(digest) << digest.error();
    EXPECT_EQ(*digest, c.digest);
  }
}

TEST(Sha256, AMissingFileFails) {
  testing::TempFolder folder;
  auto digest = os::sha256_file_hex(folder / "missing");
  ASSERT_FALSE(digest);
  // Only a part of the message is looked for, so the text may carry more around it, such as a path
  // or an error number.
  EXPECT_NE(digest.error().find("No such file"), std::string::npos) << digest.error();
}

}  // namespace
