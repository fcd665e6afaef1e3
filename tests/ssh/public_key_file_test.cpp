/*
 * Checks ReadPublicKeyFile against keys from ssh-keygen and against texts written by hand. Files
 * are put into a temporary folder and read into an IKwPublicKeyFile, whose status, blob, key type
 * and comment are then compared. The expected blob is decoded from the Base64 field of the .pub
 * line by the helpers here, not taken from the reader. The good forms are the one-line form and
 * the SSH2 block; the bad ones must leave a matching status and an empty blob.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "key_fixtures.h"
#include "ssh/keys/private_key_file.h"
#include "ssh/keys/public_key_file.h"
#include "support/run_command.h"

using namespace qvn;
using namespace qvn::test;

namespace {

// Widens byte by byte without decoding UTF-8, so it suits ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Keeps the low byte of each UTF-16 unit. U+00F6 comes out as the single byte F6, not as the pair
// C3 B6, so expected comments must be written that way.
std::string Utf8(const IKwWideString& text) {
  std::string out;
  for (int32_t i = 0; i < text.length; ++i) out += static_cast<char>(text.GetString()[i]);
  return out;
}

// EVP_DecodeBlock counts padding as zero bytes, so its result is a multiple of three and the
// padding has to be taken off. A 151-byte blob is 204 characters ending in "==": n is 153, pad is
// 2, and 151 bytes remain. The text must be well-formed Base64.
std::vector<uint8_t> Base64(const std::string& text) {
  std::vector<uint8_t> out(text.size());
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
  size_t pad = text.size() - text.find_last_not_of('=') - 1;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

std::vector<uint8_t> Blob(const IKwPublicKeyFile& file) {
  return std::vector<uint8_t>(file.blob.data, file.blob.data + file.blobLength);
}

struct OneLine {
  std::string type, base64, comment;
};

// The line must carry a comment: without one find_first_not_of gives npos and substr throws. The
// extraction stops at the blank before the comment, which is why leading blanks are stripped
// afterwards.
OneLine Split(const std::string& line) {
  std::istringstream in(line);
  OneLine parts;
  in >> parts.type >> parts.base64;
  std::getline(in, parts.comment);
  parts.comment = parts.comment.substr(parts.comment.find_first_not_of(' '));
  return parts;
}

}  // namespace

TEST(PublicKeyFile, OneLineAndBlockFormsOfTheToolsGiveTheSameBlob) {
  TempDir dir;
  for (const char* type : {"rsa", "dsa"}) {
    SCOPED_TRACE(type);
    // ssh-keygen makes DSA keys of 1024 bits only, so the size depends on the type.
    std::string key = MakeSshKeygenKey(dir, std::string("id_") + type, type, type[0] == 'r' ? 2048 : 1024);
    OneLine line = Split(ReadWholeFile(key + ".pub"));
    IKwPublicKeyFile file;
    ASSERT_TRUE(ReadPublicKeyFile(file, Wide(key + ".pub").c_str()));
    EXPECT_EQ(file.status, kKeyFileLoaded);
    EXPECT_EQ(std::string(file.keyType.GetString()), line.type);
    EXPECT_EQ(Blob(file), Base64(line.base64));
    EXPECT_EQ(Utf8(file.comment), line.comment);

    // RFC 4716 from ssh-keygen -e (with a quoted Comment header).
    std::string block = dir.write(std::string("block_") + type,
                                  MustRun("ssh-keygen -e -f " + ShellQuote(key + ".pub")));
    IKwPublicKeyFile fromBlock;
    ASSERT_TRUE(ReadPublicKeyFile(fromBlock, Wide(block).c_str()));
    EXPECT_EQ(Blob(fromBlock), Blob(file));
    EXPECT_EQ(std::string(fromBlock.keyType.GetString()), line.type);
    // The Comment header of a block is skipped, not reported, unlike the comment of the one-line
    // form.
    EXPECT_EQ(fromBlock.comment.length, 0);
  }
}

TEST(PublicKeyFile, CommentBelongsToItsOwnLine) {
  TempDir dir;
  std::string key = MakeSshKeygenKey(dir, "id_rsa", "rsa", 1024);
  OneLine line = Split(ReadWholeFile(key + ".pub"));
  // Blanks before the comment and the line ending are dropped, but a blank after it is kept. The
  // comment stops at its own line, so text on the next line must not be taken for it.
  struct Case {
    const char* name;
    std::string text;
    std::string comment;
  } cases[] = {
      {"comment", "ssh-rsa " + line.base64 + " me@host \r\n", "me@host "},
      {"UTF-8 comment", "ssh-rsa " + line.base64 + " J\xC3\xB6rg\n", "J\xF6rg"},
      {"no comment, another line after", "ssh-rsa " + line.base64 + "\nnot a comment\n", ""},
      {"blanks only, another line after", "ssh-rsa " + line.base64 + "   \nnot a comment\n", ""},
      {"no comment at the end of the file", "ssh-rsa " + line.base64, ""},
  };
  for (const Case& c : cases) {
    IKwPublicKeyFile file;
    ASSERT_TRUE(ReadPublicKeyFile(file, Wide(dir.write("k.pub", c.text)).c_str())) << c.name;
    EXPECT_EQ(Blob(file), Base64(line.base64)) << c.name;
    EXPECT_EQ(Utf8(file.comment), c.comment) << c.name;
  }
}

TEST(PublicKeyFile, ContinuedHeadersAreSkippedBeforeTheBody) {
  TempDir dir;
  std::string key = MakeSshKeygenKey(dir, "id_rsa", "rsa", 1024);
  std::string base64 = Split(ReadWholeFile(key + ".pub")).base64;
  std::string body;
  // Cuts the body into lines of 70 characters; substr shortens the last one, so 204 characters
  // give 70, 70 and 64.
  for (size_t i = 0; i < base64.size(); i += 70) body += base64.substr(i, 70) + "\n";
  std::string text = "---- BEGIN SSH2 PUBLIC KEY ----\nComment: \"a comment that goes on \\\nover two lines\"\n"
                     "x-tag: value\n" + body + "---- END SSH2 PUBLIC KEY ----\n";
  IKwPublicKeyFile file;
  ASSERT_TRUE(ReadPublicKeyFile(file, Wide(dir.write("block.pub", text)).c_str()));
  EXPECT_EQ(Blob(file), Base64(base64));
}

TEST(PublicKeyFile, ForeignAndBadFilesGiveTheirStatus) {
  TempDir dir;
  std::string key = MakeSshKeygenKey(dir, "id_rsa", "rsa", 1024);
  std::string base64 = Split(ReadWholeFile(key + ".pub")).base64;
  // The status tells how far the reader got. An opening that is not matched exactly, capitals and
  // trailing blanks included, is an unknown format; a known opening without usable Base64 after it
  // is invalid data.
  struct Case {
    const char* name;
    std::string text;
    int32_t status;
  } cases[] = {
      {"ed25519", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl me\n",
       kKeyFileUnknownFormat},
      {"empty file", "", kKeyFileUnknownFormat},
      {"key type in capitals", "SSH-RSA " + base64 + "\n", kKeyFileUnknownFormat},
      {"begin line with a trailing blank", "---- BEGIN SSH2 PUBLIC KEY ---- \n" + base64 + "\n",
       kKeyFileUnknownFormat},
      {"not Base64", "ssh-rsa ****\n", kKeyFileInvalidData},
      {"nothing after the type", "ssh-rsa\n", kKeyFileInvalidData},
      {"block without a body", "---- BEGIN SSH2 PUBLIC KEY ----\nComment: x\n", kKeyFileInvalidData},
  };
  for (const Case& c : cases) {
    IKwPublicKeyFile file;
    EXPECT_FALSE(ReadPublicKeyFile(file, Wide(dir.write("bad.pub", c.text)).c_str())) << c.name;
    EXPECT_EQ(file.status, c.status) << c.name;
    EXPECT_EQ(file.blobLength, 0) << c.name;
  }
  IKwPublicKeyFile file;
  EXPECT_FALSE(ReadPublicKeyFile(file, Wide(dir.file("missing.pub")).c_str()));
  EXPECT_EQ(file.status, kKeyFileCannotOpen);

  // A blob whose first string is malformed still loads, without a key type.
  EXPECT_TRUE(ReadPublicKeyFile(file, Wide(dir.write("odd.pub", "ssh-rsa //////8A\n")).c_str()));
  // Eight Base64 characters without padding make 6 bytes. The line does say ssh-rsa, so the empty
  // key type shows that the type is taken from the blob.
  EXPECT_EQ(file.blobLength, 6);
  EXPECT_EQ(file.keyType.length, 0);
}
