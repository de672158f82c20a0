/*
 * Checks a package's signature with OpenSSL: verifyPackageSignature() insists on a 32-byte digest,
 * fetches the key from packageVerifyKey() and leaves the Ed25519 work to verifyEd25519Signature().
 * A key that does not decode to 32 bytes makes every check fail. In builds with TOVEL_TEST_SEAMS a
 * second key, guarded by a mutex, takes precedence while it is not empty.
 */
#include "files/packagesignature.h"

#include <openssl/evp.h>

#include <memory>

#ifndef TOVEL_PACKAGE_PUBLIC_KEY_HEX
#error "TOVEL_PACKAGE_PUBLIC_KEY_HEX must name the package verifying key (64 hexadecimal digits)"
#endif

#ifdef TOVEL_TEST_SEAMS
#include <QMutex>
#include <QMutexLocker>
#endif

namespace {

QByteArray builtInKey()
{
    // Decoded once, on the first call; later calls share the result.
    static const QByteArray key = QByteArray::fromHex(QByteArrayLiteral(TOVEL_PACKAGE_PUBLIC_KEY_HEX));
    return key;
}

#ifdef TOVEL_TEST_SEAMS
struct TestKey {
    QMutex mutex;
    QByteArray key;
};

TestKey &testKey()
{
    static TestKey k;
    return k;
}
#endif

} // namespace

QByteArray packageVerifyKey()
{
#ifdef TOVEL_TEST_SEAMS
    TestKey &k = testKey();
    QMutexLocker locker(&k.mutex);
    // The returned copy is made before the mutex is released, so another thread setting the key
    // cannot disturb it.
    if (!k.key.isEmpty())
        return k.key;
#endif
    return builtInKey();
}

#ifdef TOVEL_TEST_SEAMS
void setPackageVerifyKeyForTesting(const QByteArray &publicKey)
{
    TestKey &k = testKey();
    QMutexLocker locker(&k.mutex);
    k.key = publicKey;
}
#endif

bool verifyEd25519Signature(const QByteArray &publicKey, const QByteArray &message,
                            const QByteArray &signature)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context)
        return false;
    // No digest is named because Ed25519 does its own hashing and OpenSSL refuses one here.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Zero means a mismatch and a negative value an error; comparing with 1 turns both into false.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size()))
        == 1;
}

bool verifyPackageSignature(const QByteArray &digest, const QByteArray &signature)
{
    if (digest.size() != 32)
        return false;
    return verifyEd25519Signature(packageVerifyKey(), digest, signature);
}
