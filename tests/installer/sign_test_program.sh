#!/bin/sh
# sign_test_program.sh <program> <folder>: makes a test root CA, a code-signing
# certificate issued by it, and <folder>/signed_agent.exe signed with it.
set -e
program=$1
dir=$2
cd "$dir"
openssl req -x509 -newkey rsa:2048 -nodes -subj "/CN=Norvane Test Root" -days 3650 \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout root.key -out root.pem >/dev/null 2>&1
openssl req -newkey rsa:2048 -nodes -subj "/CN=Norvane Test Signer" -keyout signer.key -out signer.csr >/dev/null 2>&1
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > signer.ext
openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -CAcreateserial -days 3650 \
  -extfile signer.ext -out signer.pem >/dev/null 2>&1
openssl x509 -in root.pem -outform DER -out root.der
cat signer.pem root.pem > chain.pem
rm -f signed_agent.exe
osslsigncode sign -certs chain.pem -key signer.key -n "Norvane test installer" -h sha256 \
  -in "$program" -out signed_agent.exe >/dev/null
