#!/bin/sh
# sign_test_program.sh <program> <folder>: makes a test root CA, a code-signing
# certificate issued by it, and <folder>/signed_agent.exe signed with it; and
# <folder>/other_signed_agent.exe, signed by another signer of the same root.
set -e
program=$1
dir=$2
cd "$dir"
openssl req -x509 -newkey rsa:2048 -nodes -subj "/CN=Norvane Test Root" -days 3650 \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout root.key -out root.pem >/dev/null 2>&1
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > signer.ext
openssl x509 -in root.pem -outform DER -out root.der
# sign <subject> <stem> <output>
sign() {
  openssl req -newkey rsa:2048 -nodes -subj "$1" -keyout "$2.key" -out "$2.csr" >/dev/null 2>&1
  openssl x509 -req -in "$2.csr" -CA root.pem -CAkey root.key -CAcreateserial -days 3650 \
    -extfile signer.ext -out "$2.pem" >/dev/null 2>&1
  cat "$2.pem" root.pem > "$2-chain.pem"
  rm -f "$3"
  osslsigncode sign -certs "$2-chain.pem" -key "$2.key" -n "Norvane test installer" -h sha256 \
    -in "$program" -out "$3" >/dev/null
}
sign "/CN=Norvane Test Signer/O=Norvane Test" signer signed_agent.exe
sign "/CN=Someone Else/O=Norvane Test Signer" other other_signed_agent.exe
