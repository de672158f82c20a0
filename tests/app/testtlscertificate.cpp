/*
 * Creates a key and a self-signed certificate in memory with OpenSSL, hands them to Qt as PEM and
 * adds the certificate to Qt's default authorities. The work happens on the first call of
 * trustedTestTlsIdentity, and later calls return the same object. A failed step checked along the
 * way leaves an identity whose isValid() is false.
 */
#include "testtlscertificate.h"

#include <QList>
#include <QSslConfiguration>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace tovel::test {
namespace {

QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The data belongs to the BIO, so it is copied to outlive it.
    return QByteArray(data, int(length));
}

bool addExtension(X509 *certificate, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are the same certificate because it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext stores a copy, so the extension is freed whether or not it was added.
    X509_EXTENSION_free(extension);
    return added;
}

TestTlsIdentity makeIdentity()
{
    TestTlsIdentity identity;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), &X509_free);
    if (!key || !certificate)
        return identity;
    X509 *x = certificate.get();
    // The field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(x, 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> serialNumber(BN_bin2bn(serial, sizeof serial, nullptr), &BN_free);
    BN_to_ASN1_INTEGER(serialNumber.get(), X509_get_serialNumber(x));
    // Starting an hour back tolerates a small clock difference; the end lies 48 hours ahead.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 2 * 24 * 3600);
    X509_set_pubkey(x, key.get());
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Tovel test server"), -1, -1, 0);
    X509_set_issuer_name(x, name);
    // Signing comes last because the signature covers the fields and extensions set before it.
    // Clients match the host against the alternative names, so a server on another address would
    // fail their check.
    if (!addExtension(x, NID_basic_constraints, "critical,CA:TRUE")
        || !addExtension(x, NID_key_usage, "critical,digitalSignature,keyCertSign")
        || !addExtension(x, NID_ext_key_usage, "serverAuth")
        || !addExtension(x, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:127.0.0.2")
        || !X509_sign(x, key.get(), EVP_sha256()))
        return identity;

    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), &BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!PEM_write_bio_X509(certBio.get(), x)
        || !PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        return identity;
    identity.certificate = QSslCertificate(bioBytes(certBio.get()), QSsl::Pem);
    identity.privateKey = QSslKey(bioBytes(keyBio.get()), QSsl::Ec, QSsl::Pem);
    return identity;
}

} // namespace

const TestTlsIdentity &trustedTestTlsIdentity()
{
    // The static runs once per process, so a failure is kept as well and not tried again.
    static const TestTlsIdentity identity = [] {
        TestTlsIdentity made = makeIdentity();
        if (made.isValid()) {
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.addCaCertificate(made.certificate);
            // The default applies to sockets and requests configured afterwards, so this call must
            // come before the client sets up its own.
            QSslConfiguration::setDefaultConfiguration(configuration);
        }
        return made;
    }();
    return identity;
}

} // namespace tovel::test
