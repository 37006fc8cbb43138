/*
 * Runs the host key validator against an in-memory store and against one that throws, then checks
 * three results: the pin left in the store, the exception, and the lines written to the shared
 * diagnostic log. A pin is looked up by host and port; with none the presented key is stored, with
 * an equal one it passes silently, and with a different one it is refused. The log is
 * process-wide, so line counts depend on clearing it first.
 */
#include "PelicarteCore/ssh/TrustOnFirstUseHostKeyValidator.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/ssh/HostKeyChangedError.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pelicarte;

namespace {

// Reads work, writes fail; or everything fails.
class FailingStore final : public KnownHostsStoring {
public:
    explicit FailingStore(bool readsFail) : m_readsFail(readsFail) {}
    std::optional<QString> fingerprint(const QString& host, int port) override {
        if (m_readsFail)
            throw std::runtime_error("store unreadable");
        return m_pins.fingerprint(host, port);
    }
    // Throws whatever the flag says, so both variants refuse a new pin; the flag decides only
    // whether lookups fail too.
    void trust(const QString&, int, const QString&) override {
        throw std::runtime_error("store read-only");
    }
    void revoke(const QString&, int) override {}
    // Public so that a test can plant a pin directly, since trust() on this class throws.
    InMemoryKnownHostsStore m_pins;

private:
    bool m_readsFail;
};

QList<DiagnosticEntry> hostKeyLines() {
    QList<DiagnosticEntry> lines;
    for (const DiagnosticEntry& entry : DiagnosticLog::shared().snapshot())
        if (entry.category == QStringLiteral("hostkey"))
            lines.append(entry);
    return lines;
}

} // namespace

TEST(TrustOnFirstUseHostKeyValidator, PinsFirstAcceptsSameRefusesChanged) {
    // Entries left by earlier tests would break the exact count of one below.
    DiagnosticLog::shared().clear();
    auto store = std::make_shared<InMemoryKnownHostsStore>();
    const QByteArray keyA("key-a"), keyB("key-b");
    const QString fingerprintA = TrustOnFirstUseHostKeyValidator::fingerprint(keyA);
    const QString fingerprintB = TrustOnFirstUseHostKeyValidator::fingerprint(keyB);
    EXPECT_EQ(fingerprintA.size(), 50);

    TrustOnFirstUseHostKeyValidator(store, QStringLiteral("h"), 22).validate(keyA);
    EXPECT_EQ(store->fingerprint(QStringLiteral("h"), 22), fingerprintA);
    ASSERT_EQ(hostKeyLines().size(), 1);
    EXPECT_EQ(hostKeyLines()[0].message,
              QStringLiteral("Pinned host key for h:22 on first connect (") + fingerprintA + ")");

    // A matching key adds no log line, so the count stays at one.
    TrustOnFirstUseHostKeyValidator(store, QStringLiteral("h"), 22).validate(keyA);
    EXPECT_EQ(hostKeyLines().size(), 1);
    // Same host, other port: keyB is pinned as a first connection although h:22 already holds
    // keyA.
    TrustOnFirstUseHostKeyValidator(store, QStringLiteral("h"), 2222).validate(keyB);
    EXPECT_EQ(store->fingerprint(QStringLiteral("h"), 2222), fingerprintB);

    // A named object, because the mismatch is read from it after validate() has thrown.
    TrustOnFirstUseHostKeyValidator changed(store, QStringLiteral("h"), 22);
    EXPECT_THROW(changed.validate(keyB), HostKeyChangedError);
    EXPECT_EQ(changed.recordedMismatch(),
              (TrustOnFirstUseHostKeyValidator::Mismatch{fingerprintA, fingerprintB}));
    // The refusal must leave the old pin in place; overwriting it would let the next attempt with
    // keyB pass.
    EXPECT_EQ(store->fingerprint(QStringLiteral("h"), 22), fingerprintA);
    EXPECT_EQ(hostKeyLines().back().message,
              QStringLiteral("Host key for h:22 CHANGED \u2014 refusing (trusted ") + fingerprintA +
                  ", server presented " + fingerprintB + ")");
}

TEST(TrustOnFirstUseHostKeyValidator, StoreFailuresRefuseWithoutRecordingAMismatch) {
    auto unreadable = std::make_shared<FailingStore>(true);
    TrustOnFirstUseHostKeyValidator first(unreadable, QStringLiteral("h"), 22);
    EXPECT_THROW(first.validate("k"), std::runtime_error);
    // A store failure says nothing about the key, so it must not look like a changed one.
    EXPECT_EQ(first.recordedMismatch(), std::nullopt);
    EXPECT_TRUE(hostKeyLines().back().message.startsWith(
        QStringLiteral("Known-hosts store error for h:22: store unreadable")));

    // Read-only: only first connections are refused.
    auto readOnly = std::make_shared<FailingStore>(false);
    readOnly->m_pins.trust(QStringLiteral("pinned"), 22,
                           TrustOnFirstUseHostKeyValidator::fingerprint("k"));
    // The pin already matches, so validation succeeds without needing the trust() that throws.
    EXPECT_NO_THROW(
        TrustOnFirstUseHostKeyValidator(readOnly, QStringLiteral("pinned"), 22).validate("k"));
    EXPECT_THROW(TrustOnFirstUseHostKeyValidator(readOnly, QStringLiteral("new"), 22).validate("k"),
                 std::runtime_error);
}
