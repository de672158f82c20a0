#pragma once

#include <QByteArray>

// Package signatures: pure Ed25519 (RFC 8032) over the 32 digest bytes of a package, checked
// against one public key built into the program. The key is no secret; its private half stays with
// whoever publishes the packages this build accepts.

// The 32 raw bytes of the key packages are verified with.
QByteArray packageVerifyKey();

// True only when the digest is 32 bytes, the signature 64 bytes, the key can be made and the
// signature verifies.
bool verifyPackageSignature(const QByteArray &digest, const QByteArray &signature);

// The same check with an explicit public key (32 raw bytes).
bool verifyEd25519Signature(const QByteArray &publicKey, const QByteArray &message,
                            const QByteArray &signature);

#ifdef TOVEL_TEST_SEAMS
// Builds with tests only: makes packageVerifyKey() return this key instead of the built-in one, so
// that tests can sign packages with a key made at test time. An empty key restores the built-in one.
void setPackageVerifyKeyForTesting(const QByteArray &publicKey);
#endif
