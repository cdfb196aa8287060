#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the throw-away PKI of the time-keeping tests in $1:
#   ca.pem                 the CA the tests trust
#   server.pem/.key        127.0.0.1 and localhost, issued by ca.pem
#   wrong-name.pem/.key    only for wrong-name.invalid, issued by ca.pem
#   other-ca.pem           a CA nobody trusts
#   other-server.pem/.key  127.0.0.1 and localhost, issued by other-ca.pem
set -eu
out=$1
mkdir -p "$out"
cd "$out"

ca() {  # name subject
    openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout "$1.key" -out "$1.pem" -days 3650 -subj "/CN=$2" \
        -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

leaf() {  # name issuer subjectAltName
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout "$1.key" -out "$1.csr" -subj "/CN=$1" 2>/dev/null
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' "$3" > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial \
        -out "$1.pem" -days 3650 -extfile "$1.ext" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}

ca ca "Klingelwerk Test CA"
ca other-ca "Unrelated Test CA"
leaf server ca "IP:127.0.0.1,DNS:localhost"
leaf wrong-name ca "DNS:wrong-name.invalid"
leaf other-server other-ca "IP:127.0.0.1,DNS:localhost"
rm -f ./*.srl
