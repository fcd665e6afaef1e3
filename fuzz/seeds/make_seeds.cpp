// Writes the seeds that need the program's own code: files written by our
// XML writer and our per-user store, scrambled passwords, Login Agent blobs
// of real keys, host-key and signature blobs, SSH1 blobs, and keyed
// packets around the messages a real sshd sent. fuzz/make_corpus.sh runs
// it after making the keys and captures it reads.
//
// usage: qvn_fuzz_seeds CAPTURES KEYS CORPUS

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/base64.h"
#include "foundation/hex_text.h"
#include "foundation/xml_file.h"
#include "fuzz/support/engine_prefs.h"
#include "fuzz/support/fuzz_user_key.h"
#include "fuzz/support/key_file_answers.h"
#include "fuzz/support/keyed_packet_source.h"
#include "fuzz/support/packet_script.h"
#include "platform/registry_store.h"
#include "ssh/connection/preset_ports.h"
#include "ssh/keys/private_key_file.h"
#include "ssh/keys/public_key_file.h"
#include "ssh/keys/ssh1_key_codec.h"
#include "ssh/keys/ssh1_private_key_file.h"
#include "ssh/kex/ssh2_kexinit.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/settings/stored_password.h"

using namespace qvn;
namespace fs = std::filesystem;

namespace {

// Put builds every output path from this root, so main sets it before the first seed function
// runs.
std::string g_corpus;
// Counted by Fail and turned into the exit status at the end of main, so one missing input does
// not stop the remaining seeds from being written.
int g_failures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "qvn_fuzz_seeds: %s\n", what.c_str());
  ++g_failures;
}

// Opens the file in binary mode, so a '\n' inside a seed is not translated, and truncates it, so a
// second seed with the same target and name replaces the first.
void Put(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(g_corpus + "/" + target);
  std::ofstream(g_corpus + "/" + target + "/" + name, std::ios::binary) << bytes;
}

// A file that cannot be opened counts as a failure and yields an empty string, so callers carry on
// and must cope with no bytes.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) Fail("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Widens unit by unit with no decoding, so it is right for ASCII only; a UTF-8 path would come out
// as wrong units.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Two bytes, high byte first: 300 becomes 01 2C. Only the low 16 bits are kept, so the counted
// part of a seed must stay below 65536 bytes.
std::string Uint16(size_t n) { return std::string{char(n >> 8 & 0xFF), char(n & 0xFF)}; }

// Passes the length explicitly because the buffers hold binary data, which would otherwise end at
// the first zero byte.
std::string Bytes(const IKwByteString& b) { return std::string(b.GetString(), size_t(b.length)); }

// Fixes the byte order in the seed whatever the host uses: u'ü' (0x00FC) becomes FC 00. The result
// has twice as many bytes as there are units.
std::string UnitsLittleEndian(const char16_t* text, int32_t n) {
  std::string out;
  for (int32_t i = 0; i < n; ++i) {
    out += char(text[i] & 0xFF);
    out += char(text[i] >> 8);
  }
  return out;
}

std::string SshString(const std::string& s) {
  IKwByteString b;
  SshWriter(b).PutString(s);
  return Bytes(b);
}

// ---------------------------------------------------------------- files

void XmlSeeds() {
  // A profile and an options file as the program writes them.
  IKwXmlNode* profile = IKwXmlNode::CreateFromSegment(0, u"QuorvaneProfile");
  // FindPath is called in two ways here: with the document and a path that starts at the root's
  // name, or with a null document and a path relative to the given parent. The results are used
  // without a null test, so the final true has to make missing elements.
  IKwXmlNode* local = IKwXmlNode::FindPath(profile, u"QuorvaneProfile/Local", nullptr, true);
  local->SetAttribute(u"BindIP", u"127.0.0.1");
  IKwXmlNode* map = IKwXmlNode::FindPath(nullptr, u"PortMap", local, true);
  map->SetIntAttribute(u"UseServerPresetPorts", 1);
  IKwXmlNode* port = map->AppendChild();
  port->SetIntAttribute(u"Type", 0);
  port->SetIntAttribute(u"Local", 8080);
  port->SetAttribute(u"DestAddr", u"intranet.example:80");
  port = map->AppendChild();
  port->SetIntAttribute(u"Type", 1);
  port->SetIntAttribute(u"Local", 1080);
  IKwXmlNode* remote = IKwXmlNode::FindPath(profile, u"QuorvaneProfile/Remote", nullptr, true);
  remote->SetAttribute(u"Address", u"ssh://alice@gw.example:2222/");
  IKwXmlNode* ssh = IKwXmlNode::FindPath(nullptr, u"SSH", remote, true);
  ssh->SetIntAttribute(u"KeepAliveIdleTime", 60);
  IKwXmlNode::FindPath(nullptr, u"UserAuth", ssh, true)->SetAttribute(u"Methods", u"publickey,password");
  IKwXmlNode::FindPath(nullptr, u"Cipher", ssh, true)->SetAttribute(u"Methods", u"aes128-ctr,aes128-cbc");
  IKwXmlNode* login = IKwXmlNode::FindPath(nullptr, u"AutoLogin", remote, true);
  // Quotes, angle brackets, an ampersand, a non-ASCII letter, a tab and a line break in one value,
  // so the seed holds what the writer makes of each in EscapedUtf8.
  IKwXmlNode::FindPath(nullptr, u"UserID", login, true)->SetAttribute(u"Send", u"alice \"<&>\" 'ü'\t\r\n");
  // Scrambled first and hex-encoded second, so the attribute holds plain digits and not arbitrary
  // units. The same text is used again for the proxy password in the options file.
  IKwWideString scrambled(u"secret");
  ScrambleStoredPassword(scrambled, true);
  HexEncodeWide(scrambled);
  IKwXmlNode::FindPath(nullptr, u"Password", login, true)->SetAttribute(u"Send", scrambled.GetString());
  IKwRect rect{10, 20, 640, 480};
  profile->SetRectAttribute(rect);

  IKwXmlNode* options = IKwXmlNode::CreateFromSegment(0, u"QuorvaneOptions");
  options->SetBoolAttribute(u"LoginAgent", true);
  IKwXmlNode* proxy = IKwXmlNode::FindPath(options, u"QuorvaneOptions/ProxyServer", nullptr, true);
  proxy->SetIntAttribute(u"Type", 5);
  proxy->SetAttribute(u"Address", u"proxy.example");
  proxy->SetIntAttribute(u"Port", 1080);
  proxy->SetAttribute(u"UserName", u"bob");
  proxy->SetAttribute(u"Password", scrambled.GetString());
  proxy->SetAttribute(u"DirectConnection", u"*.local;10.*;gw.example");
  IKwXmlNode* engine = IKwXmlNode::FindPath(options, u"QuorvaneOptions/CryptographicEngine", nullptr, true);
  engine->SetBoolAttribute(u"SilentFallback", false);
  IKwXmlNode::FindPath(nullptr, u"AES", engine, true)->SetAttribute(u"Name", u"default");

  IKwXmlNode* nested = IKwXmlNode::CreateFromSegment(0, u"QuorvaneLayout");
  IKwXmlNode* at = nested;
  // Each new element becomes the parent of the next, giving 40 levels under the root with
  // alternating names: ColumnWidths for even i, TaskPanel for odd. The innermost start tag is
  // therefore indented by 40 tabs.
  for (int i = 0; i < 40; ++i) at = at->PrependChild(i % 2 ? u"TaskPanel" : u"ColumnWidths");

  struct Named {
    const char* name;
    IKwXmlNode* document;
  } documents[] = {{"writer-profile.qvn", profile}, {"writer-options.inx", options}, {"writer-nested.inx", nested}};
  // Each tree is written to memory and then freed through its root, which takes the elements added
  // above with it. The array holds copies of the pointers, so profile, options and nested must not
  // be used after this loop.
  for (Named& d : documents) {
    IKwByteStringSink sink;
    WriteXmlDocument(sink, d.document);
    Put("xml_reader", d.name, Bytes(sink.bytes()));
    FreeXmlDocument(d.document);
  }
}

// The store needs a real file to write to, so scratch must be a writable directory; main passes
// the KEYS directory.
void RegistrySeeds(const std::string& scratch) {
  std::string file = scratch + "/registry";
  RegistryStore store(file);
  const char16_t key[] = u"Software\\Varnel\\Quorvane";
  store.WriteString(key, u"HomeFolderPath", u"/home/alice/Documents/Quorvane");
  // The value holds characters that a text file format could take for its own syntax: an equals
  // sign, brackets, a percent sign, a semicolon and a hash.
  store.WriteString(key, u"StoredPasswordPassPhrase", u"pass=phrase [with] %odd ;chars #");
  // Includes a zero byte, a byte above 0x7F and a newline, none of which can stand as ordinary
  // text in a line-based file.
  const uint8_t binary[] = {0x00, 0xFF, 0x10, '%', '\n'};
  store.SetValue(key, u"Binary", REG_BINARY, binary, sizeof(binary));
  // Four different bytes, so the order in which the store writes them can be seen in the seed.
  const uint32_t dword = 0x01020304;
  store.SetValue(u"Software\\Varnel\\Quorvane\\Layout", u"Width", REG_DWORD, &dword, sizeof(dword));
  // The store object is still alive here, so the seed is what its writes have already put into the
  // file, not what a destructor might add.
  Put("registry_store", "written-by-store", ReadFile(file));
}

void PasswordSeeds() {
  // Each password gives two seeds, named after their encoded lengths. Two passwords whose
  // encodings are equally long would share a name and leave only the later file.
  for (const char16_t* password : {u"secret", u"pässwörd with blanks", u"12345678"}) {
    IKwWideString text(password);
    HexEncodeWide(text);
    std::string hex = UnitsLittleEndian(text.GetString(), text.length);
    Put("hex_text", "hex-" + std::to_string(text.length), hex);

    IKwWideString stored(password);
    ScrambleStoredPassword(stored, true);
    HexEncodeWide(stored);
    std::string storedHex = UnitsLittleEndian(stored.GetString(), stored.length);
    std::string plain = UnitsLittleEndian(password, int32_t(std::char_traits<char16_t>::length(password)));
    // Layout: a two-byte count, the scrambled hex, then the plain password up to the end of the
    // seed. The count is in bytes, so it is twice the number of hex units.
    Put("stored_password", "stored-" + std::to_string(stored.length), Uint16(storedHex.size()) + storedHex + plain);
  }
}

// ----------------------------------------------------------------- keys

void KeySeeds(const std::string& keys) {
  // A key that fails to load or sign is reported and skipped, so the other kind still gets its
  // seeds.
  for (const char* kind : {"rsa", "dsa"}) {
    IKwPrivateKeyFile holder;
    fuzz::KeyFileAnswers answers;
    std::u16string path = Wide(keys + "/pem-" + kind);
    if (!LoadPrivateKeyFile(holder, fuzz::KeyFileAnswers::Passphrase, fuzz::KeyFileAnswers::Message, &answers,
                            path.c_str())) {
      Fail(std::string("cannot load pem-") + kind);
      continue;
    }
    IKwMemBlock blob;
    // The returned length, not the size of the memory block, says how much of blob is valid.
    int32_t length = holder.key->SaveBlob(blob);
    Put("agent_key_blob", std::string("agent-") + kind,
        std::string(reinterpret_cast<const char*>(blob.data), size_t(length)));

    // The host-key target: the public blob, a signature by the same key
    // over 20 bytes of "exchange hash", and those bytes.
    IKwPublicKeyFile pub;
    std::u16string pubPath = Wide(keys + "/pem-" + kind + ".pub");
    if (!ReadPublicKeyFile(pub, pubPath.c_str())) {
      Fail(std::string("cannot read pem-") + kind + ".pub");
      continue;
    }
    // Exactly 20 bytes, the size of a SHA-1 digest, which is what the exchange hash is in the
    // SHA-1 key exchanges.
    const std::string hash = "exchange hash 20 byt";
    // Sign takes no data: it signs what has been fed into the key's own context. The context must
    // be started afresh and updated before the call, or the signature would cover other bytes.
    SHA1_Init(&holder.key->signContext);
    SHA1_Update(&holder.key->signContext, hash.data(), hash.size());
    int32_t signatureLength = 0;
    const uint8_t* signature = holder.key->Sign(signatureLength);
    if (!signature) {
      Fail("cannot sign");
      continue;
    }
    // The key files are named after "dsa", but the SSH name of that algorithm is "ssh-dss", so the
    // type cannot be built from kind directly.
    std::string type = std::string("ssh-") + (kind[0] == 'r' ? "rsa" : "dss");
    // An SSH signature blob is two strings, the algorithm name and the raw signature, each with
    // its own length in front.
    std::string signatureBlob =
        SshString(type) + SshString(std::string(reinterpret_cast<const char*>(signature), size_t(signatureLength)));
    std::string keyBlob(reinterpret_cast<const char*>(pub.blob.data), size_t(pub.blobLength));
    // Layout: one selector byte (0 for RSA, 1 for DSA), the counted key blob, the counted
    // signature blob, then the signed bytes. The last part has no count because it runs to the
    // end.
    Put("host_key_blob", "signed-" + type,
        std::string(1, kind[0] == 'r' ? 0 : 1) + Uint16(keyBlob.size()) + keyBlob + Uint16(signatureBlob.size()) +
            signatureBlob + hash);
    FreePublicKeyFile(pub);
  }

  IKwSsh1PrivateKeyFile ssh1;
  fuzz::KeyFileAnswers answers;
  std::u16string ssh1Path = Wide(keys + "/rsa1-plain");
  if (!ReadSsh1PrivateKeyFile(ssh1, ssh1Path.c_str(), fuzz::KeyFileAnswers::Passphrase,
                              fuzz::KeyFileAnswers::Message, &answers, false)) {
    Fail("cannot read rsa1-plain");
    return;
  }
  IKwMemBlock id, secret;
  int32_t idLength = EncodeSsh1PublicKeyBlob(ssh1.key.get(), id);
  int32_t secretLength = EncodeSsh1PrivateKeyBlob(ssh1.key.get(), secret);
  // The public half is followed directly by the private half, with no count between them, so a
  // reader has to find the boundary from the numbers themselves.
  std::string agentForm = std::string(reinterpret_cast<const char*>(id.data), size_t(idLength)) +
                          std::string(reinterpret_cast<const char*>(secret.data), size_t(secretLength));
  std::string challenge(64, '\x5a');
  // The first byte is 0 for the agent form and 1 for the file form below. A counted challenge
  // follows, here 64 bytes with the count 00 40, and then the key.
  Put("ssh1_key_blob", "agent-form", std::string(1, 0) + Uint16(challenge.size()) + challenge + agentForm);
  // The file form: n and e as mp-ints, the comment, then the same secret.
  const BIGNUM *n, *e, *d;
  // The numbers are borrowed from the key and must not be freed; they stay valid only until
  // FreeSsh1PrivateKeyFile below. Of the three, d is fetched but not encoded here.
  RSA_get0_key(ssh1.key.get(), &n, &e, &d);
  IKwMemBlock numbers;
  const BIGNUM* ne[] = {n, e};
  int32_t neLength = EncodeSsh1Mpints(numbers, ne, 2, 0);
  std::string comment = "rsa1 seed key";
  // The braces build the comment's four-byte length from single characters, so the zeros are kept:
  // 13 characters give 00 00 00 0D. Only the last byte is filled in, so the comment must stay
  // below 256 bytes.
  std::string fileForm = std::string(reinterpret_cast<const char*>(numbers.data), size_t(neLength)) +
                         std::string{0, 0, 0, char(comment.size())} + comment +
                         std::string(reinterpret_cast<const char*>(secret.data), size_t(secretLength));
  // Keeps the same header as the agent form, with the challenge count at zero, so the key starts
  // right after the third byte.
  Put("ssh1_key_blob", "file-form", std::string(1, 1) + Uint16(0) + fileForm);
  FreeSsh1PrivateKeyFile(ssh1);
}

// -------------------------------------------------------------- packets

std::vector<std::string> ReadMessages(const std::string& path) {
  std::string bytes = ReadFile(path);
  return fuzz::SplitMessages(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void PacketSeeds(const std::string& captures) {
  std::vector<std::string> messages = ReadMessages(captures + "/sshd-group14-rsa.messages");
  // Keep the seeds small: the messages of the session except the largest.
  std::vector<std::string> picked;
  for (const std::string& m : messages) {
    if (m.size() <= 1300) picked.push_back(m);
  }
  // Also reached when the capture could not be read, since ReadFile then returns no bytes. Nothing
  // is written without messages.
  if (picked.empty()) {
    Fail("no captured messages");
    return;
  }
  for (size_t set = 0; set < fuzz::KeyedPacketSource::AlgorithmCount(); ++set) {
    fuzz::KeyedPacketSource source{unsigned(set)};
    std::string name = source.Describe();
    // The description becomes part of a file name, so its blanks are replaced.
    for (char& c : name) c = c == ' ' ? '_' : c;
    // The first byte carries the algorithm set, with bit 3 marking payload mode: set 2 gives 0x0A
    // here and 0x02 in the raw seed below. The set number has to leave that bit free for the two
    // to differ.
    Put("ssh2_packet_keyed", "payloads-" + name, std::string(1, char(set | 8)) + fuzz::JoinMessages(picked));
    // The raw seed frames messages uncompressed, so a compressing set gets only the payload seed.
    if (source.Compressing()) continue;
    // Raw mode takes plaintext packets: the same messages, framed.
    std::string plain;
    for (const std::string& m : picked) {
      size_t block = size_t(source.BlockSize());
      // The four length bytes, the padding count, the message and the padding must together fill
      // whole blocks. With 16-byte blocks, a 20-byte message gives 25 bytes and needs 7 more, 32
      // in all. A remainder of zero gives a full block of padding, never none.
      size_t padding = block - (m.size() + 5) % block;
      // SSH requires at least four bytes of padding. An 8-byte message with 16-byte blocks would
      // get 3, so it gets 19.
      if (padding < 4) padding += block;
      // The packet length leaves out its own four bytes: for the 20-byte message with 7 bytes of
      // padding it is 1 + 20 + 7 = 28.
      uint32_t length = uint32_t(1 + m.size() + padding);
      plain += std::string{char(length >> 24), char(length >> 16 & 0xFF), char(length >> 8 & 0xFF),
                           char(length & 0xFF), char(padding)};
      plain += m;
      // Zeros in place of random padding keep the seed the same from run to run.
      plain.append(padding, '\0');
    }
    Put("ssh2_packet_keyed", "raw-" + name, std::string(1, char(set)) + plain);
  }

  // The wire reader: a few messages with reads that walk them.
  const std::string ops = std::string("\x00\x02\x04\x04\x05\x01\x03\x06\x00\x10\x04", 11);
  for (size_t i = 0; i < picked.size() && i < 6; ++i) {
    // Named by message type, so a later message of the same type replaces an earlier one. The cast
    // to uint8_t keeps types of 128 and above from becoming negative numbers in the name.
    Put("ssh_reader", "message-" + std::to_string(int(uint8_t(picked[i][0]))),
        Uint16(picked[i].size()) + picked[i] + ops);
  }
}


// ------------------------------------------------- engine conversations

// A message built field by field.
struct Msg {
  // The writer is a temporary over bytes, here and in each method below; the fields accumulate
  // because every new writer adds at the end of the same buffer.
  explicit Msg(uint8_t type) { SshWriter(bytes).PutByte(type); }
  Msg& U32(uint32_t v) { SshWriter(bytes).PutUint32(v); return *this; }
  Msg& Bool(bool v) { SshWriter(bytes).PutBool(v); return *this; }
  Msg& Str(const std::string& v) { SshWriter(bytes).PutString(v); return *this; }
  // Lets a chain of calls stand where a string is expected, as in the lists given to JoinMessages.
  // It copies, so the string outlives the temporary Msg.
  operator std::string() const { return Bytes(bytes); }
  IKwByteString bytes;
};

// The server's KEXINIT with its first two lists replaced, so that our
// client settles on the method and host key of the captured exchange.
std::string NarrowKexInit(const std::string& kexinit, const std::string& method, const std::string& hostKey) {
  // The 17 bytes skipped are the message type and the 16-byte cookie. The caller must pass at
  // least that many, as the subtraction would wrap around on a shorter message.
  SshReader r(kexinit.data() + 17, kexinit.size() - 17);
  // A KEXINIT carries ten name lists in a fixed order: key exchange methods first, host key
  // algorithms second, then ciphers, MACs, compression and languages for both directions.
  std::string lists[10];
  for (std::string& list : lists) r.ReadString(list);
  lists[0] = method;
  lists[1] = hostKey;
  IKwByteString out;
  SshWriter w(out);
  w.PutBytes(kexinit.data(), 17);
  for (const std::string& list : lists) w.PutString(list);
  // What follows the lists, the first-packet flag and the reserved number, is copied as it came.
  w.PutBytes(r.Position(), r.Remaining());
  return Bytes(out);
}

void KexSeeds(const std::string& captures) {
  struct Capture {
    const char* name;
    const char* method;
    const char* hostKey;
  } const sessions[] = {{"sshd-group14-rsa", "diffie-hellman-group14-sha1", "ssh-rsa"},
                        {"sshd-group1-dss", "diffie-hellman-group1-sha1", "ssh-dss"},
                        {"sshd-gex-rsa", "diffie-hellman-group-exchange-sha1", "ssh-rsa"}};
  for (const Capture& c : sessions) {
    std::vector<std::string> messages = ReadMessages(captures + "/" + c.name + ".messages");
    std::vector<std::string> kex;
    for (const std::string& m : messages) {
      kex.push_back(m);
      // NEWKEYS (21) is the last message of the exchange and is kept; what follows it belongs to
      // the services above.
      if (uint8_t(m[0]) == 21) break;
    }
    // Skips a session that does not begin with KEXINIT (20), because NarrowKexInit would read its
    // first message as one.
    if (kex.empty() || uint8_t(kex[0][0]) != 20) continue;
    Put("kexinit", c.name, kex[0]);
    Put("kex_exchange", c.name, fuzz::JoinMessages(kex));
    // Done only after the unchanged exchange has been written, because it overwrites the first
    // message in place.
    kex[0] = NarrowKexInit(kex[0], c.method, c.hostKey);
    Put("kex_exchange", std::string(c.name) + "-narrowed", fuzz::JoinMessages(kex));
  }
  IKwSsh2AlgorithmPrefs prefs;
  fuzz::FillDefaultPrefs(prefs);
  IKwByteString ours;
  // A fixed cookie instead of a random one, so that it does not make the seed differ between runs.
  uint8_t cookie[kKexInitCookieLength] = {};
  BuildKexInitPayload(prefs, cookie, ours);
  Put("kexinit", "ours", Bytes(ours));
}

void UserAuthSeeds(const std::string& captures) {
  // What sshd sent after the key exchange, as captured.
  std::vector<std::string> messages = ReadMessages(captures + "/sshd-group14-rsa.messages");
  std::vector<std::string> auth;
  bool keyed = false;
  // The message is tested for NEWKEYS after the push, so 21 itself is left out, while the success
  // message (52) is pushed before the loop ends. From 20, 31, 21, 6, 51, 52, 91 the seed keeps 6,
  // 51, 52.
  for (const std::string& m : messages) {
    if (keyed) auth.push_back(m);
    if (uint8_t(m[0]) == 21) keyed = true;
    if (keyed && uint8_t(m[0]) == 52) break;
  }
  Put("userauth_replies", "sshd-captured", fuzz::JoinMessages(auth));

  // The conversations of each method, in the order the client asks.
  const std::string accept = Msg(6).Str("ssh-userauth");
  const std::string banner = Msg(53).Str("Authorised use only.\r\n").Str("");
  const std::string success = Msg(52);
  std::string line = fuzz::kFuzzUserPublicKey;
  // Skips "ssh-rsa " (8 characters) and takes the text up to the next blank. If the line has no
  // comment, find returns npos and substr simply runs to the end.
  std::string base64 = line.substr(8, line.find(' ', 8) - 8);
  IKwByteString blob;
  blob.AppendBytes(base64.data(), int32_t(base64.size()));
  // Decodes in place, which works because three bytes come out of every four characters; the
  // returned count then cuts off the rest of the text.
  blob.SetLength(Base64Decode(blob.buffer, nullptr, blob.length));
  // Message 60 means something different in each method: here the server accepts the offered key,
  // below it asks for answers or for a new password. Each script therefore depends on the client
  // having reached that method.
  Put("userauth_replies", "publickey",
      fuzz::JoinMessages({accept, banner, Msg(51).Str("publickey,password").Bool(false),
                          Msg(60).Str("ssh-rsa").Str(Bytes(blob)), success}));
  // Two rounds: first two prompts, one hidden and one echoed, then a request with no prompts at
  // all, which still needs an empty answer before the success.
  Put("userauth_replies", "keyboard-interactive",
      fuzz::JoinMessages({accept, Msg(51).Str("keyboard-interactive").Bool(false),
                          Msg(60).Str("PAM").Str("Answer both.").Str("").U32(2).Str("Password: ").Bool(false)
                              .Str("Token: ").Bool(true),
                          Msg(60).Str("").Str("").Str("").U32(0), success}));
  // The second 51 has its partial-success flag set: the password step counted, although login is
  // not complete until the final 52.
  Put("userauth_replies", "password-change",
      fuzz::JoinMessages({accept, Msg(51).Str("password").Bool(false),
                          Msg(60).Str("Your password has expired.").Str(""),
                          Msg(51).Str("password").Bool(true), success}));
  // Ends on a second refusal, so this conversation contains no success message.
  Put("userauth_replies", "hostbased",
      fuzz::JoinMessages({accept, Msg(51).Str("hostbased").Bool(false), Msg(51).Str("hostbased").Bool(false)}));
  Put("userauth_replies", "none-accepted", fuzz::JoinMessages({accept, success}));
}

void ChannelSeeds(const std::string& captures) {
  // Our channels: 1 waits for its confirmation, 2 is open, 3 has lost its
  // local client.
  Put("channel_messages", "every-message",
      fuzz::JoinMessages({
          Msg(91).U32(1).U32(42).U32(0x200000).U32(0x8000),
          Msg(93).U32(2).U32(1000),
          Msg(94).U32(2).Str("hello through the channel"),
          Msg(95).U32(2).U32(1).Str("to stderr"),
          Msg(94).U32(3).Str("to a client that has gone"),
          Msg(98).U32(2).Str("exit-status").Bool(false).U32(0),
          Msg(98).U32(2).Str("keepalive@openssh.com").Bool(true),
          Msg(91).U32(2).U32(43).U32(100).U32(100),
          Msg(96).U32(2),
          Msg(97).U32(2),
          Msg(92).U32(1).U32(2).Str("open failed").Str(""),
          Msg(80).Str("keepalive@openssh.com").Bool(true),
          Msg(90).Str("forwarded-tcpip").U32(5).U32(0x200000).U32(0x8000).Str("127.0.0.1").U32(2222)
              .Str("127.0.0.1").U32(40000),
          Msg(90).Str(kPresetDirectTcpipName).U32(6).U32(0x200000).U32(0x8000).U32(80).Str("10.0.0.1").U32(1),
      }));
  // The capture goes in unsplit, so it also holds the key exchange and login messages that precede
  // any channel.
  Put("channel_messages", "sshd-captured", ReadFile(captures + "/sshd-group14-rsa.messages"));
}

void PresetSeeds() {
  // Fields in wire order: local port, remote port, host. The count in front is written separately,
  // so it must match the number of calls.
  auto entry = [](Msg& m, uint32_t local, uint32_t port, const std::string& host) {
    m.U32(local).U32(port).Str(host);
  };
  Msg three(81);
  three.U32(3);
  entry(three, 9000, 80, "intranet.example");
  entry(three, 0, 22, "dropped");
  entry(three, 8000, 443, "web.example");
  std::string reply = three;
  // The seed starts at the entry count: substr(1) drops the message type byte (81).
  Put("preset_ports", "three-entries", reply.substr(1));
  // Leaves out the type byte and the last five bytes, so the final host stops at "web.ex" while
  // its length still announces 11 characters.
  Put("preset_ports", "short-last-entry", reply.substr(1, reply.size() - 6));
  Msg big(81);
  big.U32(2);
  // 70000 does not fit in a 16-bit port number, whose highest value is 65535.
  entry(big, 70000, 80, "port-too-high");
  entry(big, 8080, 80, "taken-by-profile");
  reply = big;
  Put("preset_ports", "refused-entries", reply.substr(1));
}

}  // namespace

int main(int argc, char** argv) {
  // Status 2 means wrong usage, 1 that at least one seed failed, and 0 that Fail was never called.
  if (argc != 4) {
    std::fprintf(stderr, "usage: qvn_fuzz_seeds CAPTURES KEYS CORPUS\n");
    return 2;
  }
  std::string captures = argv[1], keys = argv[2];
  g_corpus = argv[3];
  XmlSeeds();
  RegistrySeeds(keys);
  PasswordSeeds();
  KeySeeds(keys);
  PacketSeeds(captures);
  KexSeeds(captures);
  UserAuthSeeds(captures);
  ChannelSeeds(captures);
  PresetSeeds();
  return g_failures ? 1 : 0;
}
