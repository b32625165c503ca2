#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the legacy profile file inside a sealed one.

Usage: read_sealed_profile.py hollyvane.ini hollyvane.dat > legacy.ini
The password is read from the standard input (its first line, trimmed as Hollyvane trims it).
Needs PyNaCl (Debian: python3-nacl).
"""
import struct
import sys

import nacl.bindings
import nacl.encoding
import nacl.hash
import nacl.pwhash

FIRST_LINE = b"Hollyvane sealed profile 1\n"
HEADER_SIZE = 91


def read_sealed(sealed: bytes, key_file: bytes, password: bytes) -> bytes:
    if not sealed.startswith(FIRST_LINE) or len(sealed) < HEADER_SIZE + 16:
        raise ValueError("not a sealed profile file of version 1")
    ops, mem_kib = struct.unpack_from("<II", sealed, 27)
    salt, key_check, nonce = sealed[35:51], sealed[51:67], sealed[67:91]
    if not 1 <= ops <= 100 or not 8 <= mem_kib <= 4 * 1024 * 1024:
        raise ValueError("damaged: limits out of range")
    raw = nacl.encoding.RawEncoder
    stretched = nacl.pwhash.argon2id.kdf(32, password, salt, opslimit=ops, memlimit=mem_kib * 1024)
    vault_key = nacl.hash.blake2b(key_file[:256].ljust(256, b"\0"), digest_size=32, key=stretched, encoder=raw)
    if nacl.hash.blake2b(b"hollyvane key check", digest_size=16, key=vault_key, encoder=raw) != key_check:
        raise ValueError("bad password or key file")
    return nacl.bindings.crypto_aead_xchacha20poly1305_ietf_decrypt(
        sealed[HEADER_SIZE:], sealed[:HEADER_SIZE], nonce, vault_key)


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        profile = f.read()
    with open(sys.argv[2], "rb") as f:
        key = f.read()
    typed = sys.stdin.buffer.readline().strip(bytes(range(33)))
    sys.stdout.buffer.write(read_sealed(profile, key, typed))
