#include "files/cryptolibrary.h"

#include <QLibrary>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <type_traits>

// Every function the code calls: its result, name, parameters and the parameters' names. A
// definition below that differs from the header's declaration fails to build.
#define TOVEL_CRYPTO_FUNCTIONS(X) \
    X(int, EVP_DigestVerify, (EVP_MD_CTX *ctx, const unsigned char *sigret, size_t siglen, const unsigned char *tbs, size_t tbslen), (ctx, sigret, siglen, tbs, tbslen)) \
    X(int, EVP_DigestVerifyInit, (EVP_MD_CTX *ctx, EVP_PKEY_CTX **pctx, const EVP_MD *type, ENGINE *e, EVP_PKEY *pkey), (ctx, pctx, type, e, pkey)) \
    X(void, EVP_MD_CTX_free, (EVP_MD_CTX *ctx), (ctx)) \
    X(EVP_MD_CTX *, EVP_MD_CTX_new, (void), ()) \
    X(void, EVP_PKEY_free, (EVP_PKEY *pkey), (pkey)) \
    X(EVP_PKEY *, EVP_PKEY_new_raw_public_key, (int type, ENGINE *e, const unsigned char *pub, size_t len), (type, e, pub, len))

namespace {

struct Functions {
#define TOVEL_POINTER(result, name, parameters, arguments) decltype(&::name) name = nullptr;
    TOVEL_CRYPTO_FUNCTIONS(TOVEL_POINTER)
#undef TOVEL_POINTER
};

struct Loaded {
    Functions functions;
    QString error;
    bool ok = false;
};

Loaded load()
{
    Loaded loaded;
    // Never unloaded, not even by Qt's clean-up of its libraries at exit: keys and contexts made by
    // it may live until the process ends.
    QLibrary library(QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        loaded.error = QStringLiteral("%1 could not be opened: %2").arg(library.fileName(), library.errorString());
        return loaded;
    }
    // The structures behind the headers' types change with the major version.
    const auto version = reinterpret_cast<unsigned long (*)()>(library.resolve("OpenSSL_version_num"));
    if (!version || (version() >> 28) != OPENSSL_VERSION_MAJOR) {
        loaded.error = QStringLiteral("%1 is not of version %2").arg(library.fileName()).arg(OPENSSL_VERSION_MAJOR);
        return loaded;
    }
    bool resolved = true;
    const auto resolve = [&](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        if (!function && resolved) {
            resolved = false;
            loaded.error = QStringLiteral("%1 has no function %2").arg(library.fileName(), QLatin1String(name));
        }
    };
    Functions &f = loaded.functions;
#define TOVEL_RESOLVE(result, name, parameters, arguments) resolve(f.name, #name);
    TOVEL_CRYPTO_FUNCTIONS(TOVEL_RESOLVE)
#undef TOVEL_RESOLVE
    loaded.ok = resolved;
    return loaded;
}

const Loaded &loaded()
{
    static const Loaded once = [] {
        Loaded result = load();
        if (!result.ok)
            qWarning("%s", qPrintable(result.error));
        return result;
    }();
    return once;
}

const Functions *functions()
{
    const Loaded &l = loaded();
    return l.ok ? &l.functions : nullptr;
}

// What a function gives where the library could not be opened: -1 is an error to every function
// here that returns a number (a signature check gives 1 only for a good signature).
template <typename Result>
Result unavailable()
{
    if constexpr (std::is_void_v<Result>)
        return;
    else if constexpr (std::is_same_v<Result, int>)
        return -1;
    else
        return Result{};
}

} // namespace

bool CryptoLibrary::open(QString *error)
{
    const Loaded &l = loaded();
    if (!l.ok && error)
        *error = l.error;
    return l.ok;
}

extern "C" {

#define TOVEL_FORWARD(result, name, parameters, arguments) \
    result name parameters \
    { \
        const Functions *f = functions(); \
        return f ? f->name arguments : unavailable<result>(); \
    }
TOVEL_CRYPTO_FUNCTIONS(TOVEL_FORWARD)
#undef TOVEL_FORWARD

} // extern "C"
