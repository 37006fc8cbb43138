/*
 * Sets up one machine's worth of self-updating: two servers on a shared self-signed certificate,
 * an old executable, a signed payload and a child process to wait for. The constructor prepares
 * all of these. A test then scripts the answers with offer(), builds a SelfUpdater from config(),
 * and ends the child with quitThisProcess() when the relaunch may run. Signatures are computed
 * from the payload at the time of the call, so a test that changes the payload must do so before
 * offer().
 */
#pragma once

#include "PelicarteKit/update/SelfUpdater.h"
#include "PelicarteKit/update/UpdateSignature.h"
#include "fakes/FakeUpdateServer.h"
#include "support/SelfSignedCertificate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <memory>

namespace pelicarte::testing {

// The tests' own signing key; no build trusts it, the tests hand its public half to the updater.
inline const QByteArray updateTestSigningSeed =
    QByteArray::fromBase64("GjB2CjGqlsUVG3e+2mQ9Zuo3ISKLTm0YpmSXjygzl68=");
// Must stay the pair of the seed above: replacing one alone makes signatures from the default seed
// fail to verify.
inline const QByteArray updateTestPublicKey =
    QByteArray::fromBase64("fzBj0M4ZSjHE2Vg3fCo+LAaz5gRrbe35LDt8aMTnlDg=");

// Another 32-byte seed gives a well-formed signature that does not verify under
// updateTestPublicKey.
inline QByteArray signUpdateMessage(const QByteArray& message,
                                    const QByteArray& seed = updateTestSigningSeed) {
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                     reinterpret_cast<const unsigned char*>(seed.constData()),
                                     size_t(seed.size())),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    // EVP_DigestSign reads length as the buffer's capacity, so the buffer has its full size before
    // the call.
    QByteArray signature(UpdateSignature::signatureBytes, '\0');
    size_t length = size_t(signature.size());
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses one
    // here.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.constData()),
                   size_t(message.size()));
    return signature;
}

// The update server (and a second one, another origin) trusted by this process alone, an
// installed executable in a temporary folder, the new build whose run writes a marker with its
// arguments, and a stand-in process whose end stands for this process quitting.
class UpdateServerRig {
public:
    static constexpr const char* payloadPath = "/downloads/pelicarte-2.1";

    UpdateServerRig() {
        const auto made = SelfSignedCertificate::forAddress("127.0.0.1");
        // The default configuration is shared by the whole process, so it is kept for the
        // destructor to put back.
        m_saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = m_saved;
        trusting.addCaCertificate(made.certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        server = std::make_unique<fakes::FakeUpdateServer>(made.certificate, made.key);
        other = std::make_unique<fakes::FakeUpdateServer>(made.certificate, made.key);
        QDir(folder.path()).mkpath("bin");
        writeExecutable(executable(), oldExecutable);
        // Quoting "$@" keeps each argument whole: --restored and "two words" give two lines in the
        // marker, not three.
        payload = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker().toUtf8() + "'\n";
        thisProcess.start("sleep", {"120"});
        // config() reads the process id, which is 0 until the child has started.
        thisProcess.waitForStarted();
    }
    ~UpdateServerRig() {
        thisProcess.kill();
        thisProcess.waitForFinished();
        QSslConfiguration::setDefaultConfiguration(m_saved);
    }

    QString executable() const { return folder.filePath("bin/pelicarte"); }
    QString marker() const { return folder.filePath("relaunched"); }
    QString downloads() const { return folder.filePath("Updates"); }
    QString payloadURL() const { return server->address() + payloadPath; }

    // The manifest offering a version and build at an address, and (unless told otherwise) the
    // payload with its signature over the same version and build.
    void offer(const QString& version, const QString& build, const QString& url,
               std::optional<QByteArray> signature = std::nullopt) {
        // The three-argument arg() replaces in one pass, so a "%20" inside the url survives. The
        // values enter the JSON unescaped.
        server->script(UpdateChecker::manifestPath,
                       {200,
                        QStringLiteral(R"({"version":"%1","build":"%2","url":"%3"})")
                            .arg(version, build, url)
                            .toUtf8(),
                        {}});
        server->script(payloadPath, {200, payload, {}});
        // An override is passed as raw bytes; the base64 step happens here.
        server->script(QByteArray(payloadPath) + ".sig",
                       {200, signature.value_or(signatureFor(version, build)).toBase64(), {}});
    }
    QByteArray signatureFor(const QString& version, const QString& build,
                            const QByteArray& seed = updateTestSigningSeed) const {
        return signUpdateMessage(
            UpdateSignature::signedMessage(
                QCryptographicHash::hash(payload, QCryptographicHash::Sha256), version, build),
            seed);
    }

    SelfUpdater::Config config() {
        SelfUpdater::Config config;
        config.manifestURL = QUrl(server->address() + UpdateChecker::manifestPath);
        config.currentVersion = "2.0";
        config.currentBuild = "300";
        config.downloadsFolder = downloads();
        config.executable = executable();
        config.arguments = {"--restored", "two words"};
        config.publicKey = updateTestPublicKey;
        config.timeout = 10;
        // Call config() before quitThisProcess(): once the child has finished, processId() is 0.
        config.relaunchAfterPid = thisProcess.processId();
        return config;
    }

    QByteArray installed() const {
        QFile file(executable());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    // This process ends: the relaunch may go.
    void quitThisProcess() {
        thisProcess.kill();
        // Waiting also reaps the child; a killed but unreaped process would still hold its pid.
        thisProcess.waitForFinished();
    }

    static inline const QByteArray oldExecutable = "#!/bin/sh\necho old\n";

    QTemporaryDir folder;
    std::unique_ptr<fakes::FakeUpdateServer> server;
    std::unique_ptr<fakes::FakeUpdateServer> other;
    QByteArray payload;
    QProcess thisProcess;
    // Counts the quits the updater asks for.
    void countQuits(const SelfUpdater& updater) {
        // The connection lasts as long as the updater and captures this rig, so the rig must
        // outlive it. Calling this twice for one updater counts each quit twice.
        QObject::connect(&updater, &SelfUpdater::relaunchWaitsForQuit, [this] { ++quits; });
    }

    int quits = 0;

private:
    static void writeExecutable(const QString& path, const QByteArray& contents) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        // A file created by QFile has no execute bits, so they are set here to let it run.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::ExeOther);
    }

    QSslConfiguration m_saved;
};

} // namespace pelicarte::testing
