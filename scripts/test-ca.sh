#!/usr/bin/env bash
# Makes the certificates the service's tests and benches run on, with openssl only:
#   scripts/test-ca.sh DIR
# writes into DIR
#   ca.pem, ca.key                  a private certificate authority (what a site's own CA would be)
#   server.pem, server.key          lumir-server's certificate for 127.0.0.1 and localhost, signed by ca.pem
#   other-ca.pem, other-ca.key      a second, unrelated authority
#   other-server.pem, other-server.key
#                                   a certificate for the same names signed by the other authority: a client that
#                                   trusts only ca.pem must refuse it (the names match, only the signer is wrong)
# Certificates that are already there, belong together and stay valid for another day are kept: running it
# again changes nothing, so several test programs may call it on one folder (they take turns on a lock).
# Prints nothing on success; on failure says why on stderr and exits 1.
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "usage: $0 DIR" >&2
    exit 2
fi
dir=$1
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
command -v openssl >/dev/null || { echo "test-ca: openssl is not installed" >&2; exit 1; }

# Long enough for any test run and for a checkout left lying around; short enough that no client complains.
ca_days=3650
server_days=825

exec 9>"$dir/.test-ca.lock"
flock 9

# True when every file is there, each certificate was signed by its authority, each key belongs to its
# certificate and none ends within a day.
complete() {
    local f
    for f in ca.pem ca.key server.pem server.key other-ca.pem other-ca.key other-server.pem other-server.key; do
        [ -s "$dir/$f" ] || return 1
    done
    openssl verify -CAfile "$dir/ca.pem" "$dir/server.pem" >/dev/null 2>&1 || return 1
    openssl verify -CAfile "$dir/other-ca.pem" "$dir/other-server.pem" >/dev/null 2>&1 || return 1
    # The other authority must not vouch for our server, nor ours for the other's.
    ! openssl verify -CAfile "$dir/ca.pem" "$dir/other-server.pem" >/dev/null 2>&1 || return 1
    for f in ca server other-ca other-server; do
        openssl x509 -in "$dir/$f.pem" -noout -checkend 86400 >/dev/null 2>&1 || return 1
        [ "$(openssl x509 -in "$dir/$f.pem" -noout -pubkey 2>/dev/null)" = \
          "$(openssl pkey -in "$dir/$f.key" -pubout 2>/dev/null)" ] || return 1
    done
}

complete && exit 0

work=$(mktemp -d "$dir/.make.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
umask 077

# NAME SUBJECT: a self-signed authority, NAME.pem and NAME.key.
make_ca() {
    openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
        -keyout "$1.key" -out "$1.pem" -days "$ca_days" -subj "$2" \
        -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" \
        -addext "subjectKeyIdentifier=hash" >/dev/null 2>&1
}

# NAME CA: a server certificate for 127.0.0.1 and localhost, NAME.pem and NAME.key, signed by CA.pem/CA.key.
make_server() {
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
        -keyout "$1.key" -out "$1.csr" -subj "/O=Vardo Lumir test/CN=localhost" >/dev/null 2>&1
    cat >"$1.ext" <<EOF
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EOF
    openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -set_serial "0x$(openssl rand -hex 16)" \
        -days "$server_days" -sha256 -extfile "$1.ext" -out "$1.pem" >/dev/null 2>&1
}

{
    make_ca ca "/O=Vardo Lumir test/CN=Lumir test CA" &&
        make_server server ca &&
        make_ca other-ca "/O=Somebody else/CN=Unrelated test CA" &&
        make_server other-server other-ca
} || { echo "test-ca: openssl failed to make the certificates in $dir" >&2; exit 1; }

chmod 600 ./*.key
chmod 644 ./*.pem
for f in ca other-ca server other-server; do
    mv -f "$f.key" "$dir/$f.key"
    mv -f "$f.pem" "$dir/$f.pem"
done
complete || { echo "test-ca: the certificates made in $dir do not check" >&2; exit 1; }
