/*
 * Builds a throwaway TLS identity in memory: a fresh key, a certificate signed with that same key,
 * and both converted to Qt's types by way of PEM text. Each OpenSSL step goes through one check
 * that throws with the step's name, and owning pointers free whatever was made before the failure.
 */
#include "support/SelfSignedCertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace pelicarte::testing {

namespace {

// Turns an OpenSSL free function into a deleter type, so the owning pointers below need no stored
// function pointer.
template <typename T, void (*Free)(T*)> struct Freer {
    void operator()(T* pointer) const { Free(pointer); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;
using Memory = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;

void require(bool succeeded, const char* step) {
    if (!succeeded)
        throw std::runtime_error(std::string("making the test certificate failed at ") + step);
}

void addAltName(X509* certificate, const QString& ipAddress) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject because it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const QByteArray value = "IP:" + ipAddress.toLatin1();
    const Extension extension(
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, value.constData()));
    require(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "subjectAltName");
}

Certificate signedCertificate(EVP_PKEY* key, const QString& ipAddress) {
    Certificate certificate(X509_new());
    require(certificate != nullptr, "X509_new");
    X509* const x = certificate.get();
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    require(X509_set_version(x, 2) == 1, "version");
    require(ASN1_INTEGER_set(X509_get_serialNumber(x), 1) == 1, "serial");
    // Starting a minute in the past keeps the certificate valid for a reader whose clock reads
    // slightly earlier.
    require(X509_gmtime_adj(X509_getm_notBefore(x), -60) != nullptr, "notBefore");
    require(X509_gmtime_adj(X509_getm_notAfter(x), 2 * 24 * 3600) != nullptr, "notAfter");
    require(X509_set_pubkey(x, key) == 1, "public key");
    X509_NAME* const name = X509_get_subject_name(x);
    const QByteArray commonName = ipAddress.toLatin1();
    require(X509_NAME_add_entry_by_txt(
                name, "CN", MBSTRING_ASC,
                reinterpret_cast<const unsigned char*>(commonName.constData()), -1, -1, 0) == 1,
            "subject");
    // Copies the subject, so the common name has to be in it already.
    require(X509_set_issuer_name(x, name) == 1, "issuer");
    addAltName(x, ipAddress);
    // Signing comes last because the signature covers every field set above; it returns the
    // signature's length, or 0 on failure.
    require(X509_sign(x, key, EVP_sha256()) > 0, "sign");
    return certificate;
}

template <typename Write> QByteArray pem(Write write) {
    const Memory memory(BIO_new(BIO_s_mem()));
    require(memory && write(memory.get()) == 1, "PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(memory.get(), &data);
    // The data still belongs to the BIO, so it is copied before the BIO is freed on return.
    return QByteArray(data, size);
}

} // namespace

SelfSignedCertificate SelfSignedCertificate::forAddress(const QString& ipAddress) {
    const Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key generation");
    const Certificate certificate = signedCertificate(key.get(), ipAddress);
    const QByteArray certificatePem =
        pem([&](BIO* out) { return PEM_write_bio_X509(out, certificate.get()); });
    const QByteArray keyPem = pem([&](BIO* out) {
        return PEM_write_bio_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return {QSslCertificate(certificatePem, QSsl::Pem), QSslKey(keyPem, QSsl::Ec, QSsl::Pem)};
}

} // namespace pelicarte::testing
