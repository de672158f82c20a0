#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace tovel::test {

// A self-signed certificate for the loopback names "localhost", 127.0.0.1 and 127.0.0.2, made once
// per test process and added to this process's default trusted authorities only.
struct TestTlsIdentity {
    QSslCertificate certificate;
    QSslKey privateKey;
    bool isValid() const { return !certificate.isNull() && !privateKey.isNull(); }
};

const TestTlsIdentity &trustedTestTlsIdentity();

} // namespace tovel::test
