#!/usr/bin/env bash
# Makes the seed corpus in fuzz/corpus/<target>/ from real files and
# captures: keys from ssh-keygen, openssl and puttygen, what sshd, tinyproxy
# and danted send (fuzz/capture_peers.py), and files our own writers make
# (qvn_fuzz_seeds). Replaces the generated seeds; hand-written seeds and
# regression inputs (files whose names start with "case-" or "regression-")
# are kept. Run as root (sshd); the result is committed.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
corpus="$root/fuzz/corpus"
work="$(mktemp -d /tmp/qvn-corpus-XXXXXX)"
trap 'rm -rf "$work"' EXIT
keys="$work/keys"
captures="$work/captures"
mkdir -p "$keys" "$captures"

# Generated seeds are replaced; kept ones survive.
find "$corpus" -type f ! -name 'case-*' ! -name 'regression-*' -delete 2>/dev/null || true

put() {  # put TARGET NAME: stdin becomes the seed
  mkdir -p "$corpus/$1"
  cat >"$corpus/$1/$2"
}
py() { /usr/bin/python3 -c "$@"; }

# ------------------------------------------------------------------ keys
printf 'fuzz-seed' >"$keys/phrase"
: >"$keys/empty"
for kind in rsa dsa; do
  ssh-keygen -q -t $kind -b 1024 -m PEM -N '' -C "seed $kind key" -f "$keys/pem-$kind"
  ssh-keygen -q -t $kind -b 1024 -m PEM -N fuzz-seed -C "seed $kind key" -f "$keys/pem-$kind-aes"
  puttygen -q -t $kind -b 1024 -O private-sshcom -o "$keys/sshcom-$kind" --new-passphrase "$keys/empty" </dev/null
  puttygen -q -t $kind -b 1024 -O private-sshcom -o "$keys/sshcom-$kind-3des" \
    --new-passphrase "$keys/phrase" </dev/null
done
ssh-keygen -q -t ed25519 -N '' -C "seed ed25519 key" -f "$keys/ed25519"
openssl genrsa -traditional -des3 -passout pass:fuzz-seed -out "$keys/openssl-rsa-des3" 1024 2>/dev/null
openssl dsaparam -noout -genkey -out "$keys/dsa-plain" 1024 2>/dev/null
openssl dsa -des3 -passout pass:fuzz-seed -in "$keys/dsa-plain" -out "$keys/openssl-dsa-des3" 2>/dev/null
puttygen -q -t rsa1 -b 1024 -C "seed rsa1 key" -o "$keys/rsa1-plain" --new-passphrase "$keys/empty" </dev/null
puttygen -q -t rsa1 -b 1024 -C "seed rsa1 key" -o "$keys/rsa1-3des" --new-passphrase "$keys/phrase" </dev/null

for f in pem-rsa pem-dsa pem-rsa-aes pem-dsa-aes sshcom-rsa sshcom-dsa sshcom-rsa-3des sshcom-dsa-3des \
         openssl-rsa-des3 openssl-dsa-des3; do
  put private_key_file "$f" <"$keys/$f"
done
for f in rsa1-plain rsa1-3des; do put ssh1_private_key_file "$f" <"$keys/$f"; done
put public_key_file one-line-rsa <"$keys/pem-rsa.pub"
put public_key_file one-line-dsa <"$keys/pem-dsa.pub"
cut -d' ' -f1-2 "$keys/pem-rsa.pub" | put public_key_file one-line-no-comment
ssh-keygen -e -f "$keys/pem-rsa.pub" | put public_key_file rfc4716-rsa
ssh-keygen -e -f "$keys/pem-dsa.pub" | put public_key_file rfc4716-dsa

# The DER body of the PEM keys (the private-key target takes a kind byte).
for kind in rsa dsa; do
  flag=$([ $kind = rsa ] && echo 0 || echo 1)
  { printf "\\x0$flag"; grep -v -- '-----' "$keys/pem-$kind" | base64 -d; } | put private_key_der "der-$kind"
done
# The key data of the plain SSH.com files, as the reader hands it over.
for kind in rsa dsa; do
  flag=$([ $kind = rsa ] && echo 0 || echo 1)
  py "
import base64, sys
lines = open('$keys/sshcom-$kind').read().splitlines()
body, inside, cont = [], False, False
for l in lines:
    if l.startswith('---- BEGIN'): inside = True; continue
    if l.startswith('---- END'): break
    if not inside: continue
    if cont or ':' in l: cont = l.endswith('\\\\'); continue
    body.append(l)
blob = base64.b64decode(''.join(body))
pos = 8
for _ in range(2):
    n = int.from_bytes(blob[pos:pos+4], 'big'); pos += 4 + n
sys.stdout.buffer.write(bytes([$flag]) + blob[pos+4:])
" | put private_key_sshcom "keydata-$kind"
done

# Base64 texts (the target takes a 2-byte split point first).
for f in pem-rsa.pub pem-dsa.pub ed25519.pub; do
  { printf '\x00\x20'; cut -d' ' -f2 "$keys/$f" | tr -d '\n'; } | put base64 "pub-${f%.pub}"
done
{ printf '\x00\x05'; ssh-keygen -e -f "$keys/pem-rsa.pub" | grep -v -- '----' | grep -v ':'; } \
  | put base64 rfc4716-lines

# Known-hosts files: OpenSSH's lines for the seed keys, the entry the
# target looks up, and SSH1 lines from puttygen.
{ printf '\x00'
  for f in pem-rsa.pub pem-dsa.pub ed25519.pub; do
    printf 'gw.example %s\n' "$(cut -d' ' -f1-2 "$keys/$f")"
  done
  printf '[gw.example]:2222 ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAAAgQDx\n'
} | put known_hosts ssh2-lines
{ printf '\x01'; printf 'gw.example %s\n' "$(puttygen "$keys/rsa1-plain" -O public </dev/null | cut -d' ' -f1-3)"
  printf 'gw.example 1024 35 1452345353253263634747\n'; } | put known_hosts ssh1-lines

# Gateway addresses (UTF-16 units, low byte first).
for a in 'ssh://alice:pw@gw.example:2222/path' 'gw.example' 'bob@10.1.2.3' ' gw.example : 22 ' \
         'user@host@other:x:y//' '://@:/'; do
  printf '%s' "$a" | iconv -f UTF-8 -t UTF-16LE | put gateway_address "address-$(printf '%s' "$a" | md5sum | cut -c1-8)"
done

# -------------------------------------------------------------- captures
/usr/bin/python3 fuzz/capture_peers.py "$captures"
for f in "$captures"/sshd-*.raw; do
  name="$(basename "$f" .raw)"
  { printf '\x00'; cat "$f"; } | put identification "$name"
  # The packet reader starts after the identification line.
  py "import sys; d=open('$f','rb').read(); sys.stdout.buffer.write(d[d.index(b'\n')+1:])" \
    | put ssh2_packet_unkeyed "$name"
  put ssh2_dispatch "$name" <"$captures/$name.messages"
done
{ printf '\x01'; cat "$captures/sshd-group14-rsa.raw"; } | put identification mode1-sshd
printf '\x02SSH-1.5-OpenSSH_3.9p1\r\n' | put identification ssh1-only-server
printf '\x01SSH-1.99-OpenSSH_3.9p1\n' | put identification ssh1.99-server
for f in "$captures"/proxy-http-*.bin; do put proxy_http "$(basename "$f" .bin)" <"$f"; done
{ printf '\x00'; cat "$captures/proxy-socks4-granted.bin"; } | put proxy_socks4 granted
{ printf '\x00'; cat "$captures/proxy-socks4-refused.bin"; } | put proxy_socks4 refused
{ printf '\x01'; cat "$captures/proxy-socks4-granted.bin"; } | put proxy_socks4 granted-4a
{ printf '\x00'; cat "$captures/proxy-socks5-granted.bin"; } | put proxy_socks5 granted
{ printf '\x00'; cat "$captures/proxy-socks5-refused.bin"; } | put proxy_socks5 refused
{ printf '\x02'; cat "$captures/proxy-socks5-name.bin"; } | put proxy_socks5 granted-name
for f in "$captures"/socks-client-*.bin; do put socks_server "$(basename "$f" .bin)" <"$f"; done
# dante's reply to a user name and password: method 2, then version 1 success.
{ printf '\x01\x05\x02\x01\x00'; tail -c +3 "$captures/proxy-socks5-granted.bin"; } | put proxy_socks5 granted-password

# The SSH1 test server with plink as its client (fuzz/capture_ssh1.py).
/usr/bin/python3 fuzz/capture_ssh1.py "$captures/ssh1"
after_line() { py "import sys; d=open('$1','rb').read(); sys.stdout.buffer.write(d[d.index(b'\n')+1:])"; }
for f in "$captures"/ssh1/server-*.raw "$captures/ssh1/plink-session-key.raw"; do
  after_line "$f" | put ssh1_packet_unkeyed "$(basename "$f" .raw)"
done
for f in "$captures"/ssh1/server-*.public_key; do put ssh1_public_key "$(basename "$f" .public_key)" <"$f"; done
for login in key password; do
  cat "$captures/ssh1/$login-user.messages" "$captures/ssh1/$login-auth.messages" | put ssh1_userauth_replies "$login"
done
put ssh1_channel_messages plink-session <"$captures/ssh1/key-shell.messages"
# Payload mode with each cipher (flag bits 0-1), zlib on the session's part.
{ printf '\x08'; cat "$captures/ssh1/key-user.messages" "$captures/ssh1/key-auth.messages"; } \
  | put ssh1_packet_keyed des-auth
{ printf '\x09'; cat "$captures/ssh1/key-prepare.messages"; } | put ssh1_packet_keyed 3des-prepare
{ printf '\x0e'; cat "$captures/ssh1/key-shell.messages"; } | put ssh1_packet_keyed blowfish-zlib-shell
# Raw mode: one IGNORE packet body with its CRC made valid, then a length
# past the limit.
{ printf '\x11\x00\x00\x00\x09'; printf '\x00\x00\x00\x20\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00';
  printf '\x00\x04\x00\x01'; } | put ssh1_packet_keyed raw-valid-then-overlong

# ------------------------------------------------------ our own writers
BUILD_DIR="$root/build-fuzz" CMAKE_ARGS="-DQVN_BUILD_FUZZERS=ON -DQVN_BUILD_TESTS=OFF -DCMAKE_C_COMPILER=clang-14 \
-DCMAKE_CXX_COMPILER=clang++-14" bash -c 'source scripts/setup.sh && qvn_build qvn_fuzz_seeds' >/dev/null
"$root/build-fuzz/fuzz/qvn_fuzz_seeds" "$captures" "$keys" "$corpus"

# xmllint's layout of the profile, and the same file on one line.
xmllint --format "$corpus/xml_reader/writer-profile.qvn" | put xml_reader xmllint-profile.qvn
tr -d '\r\n\t' <"$corpus/xml_reader/writer-profile.qvn" | put xml_reader one-line-profile.qvn
for f in writer-profile.qvn xmllint-profile.qvn one-line-profile.qvn; do
  put session_profile "$f" <"$corpus/xml_reader/$f"
done
put options_file writer-options.inx <"$corpus/xml_reader/writer-options.inx"

echo "seeds: $(find "$corpus" -type f | wc -l) files, $(du -sh "$corpus" | cut -f1)"
