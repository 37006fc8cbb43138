#include "DictationKit/cloud/CloudLiveDictationService.h"
#include "DictationKit/engine/EngineHarness.h"

namespace dictation::testing {
namespace {

// A capture that tells the test when it was stopped, also after its owner is gone.
class WatchedCapture : public FakeCapture {
public:
    explicit WatchedCapture(std::shared_ptr<bool> stopped) : stopped_(std::move(stopped)) {}
    void stop() override {
        *stopped_ = true;
        FakeCapture::stop();
    }

private:
    std::shared_ptr<bool> stopped_;
};

class DictationEngineCloudIntegrationTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        makeRealCloudBackend = [this](const CloudDictationSession& session) {
            // One flag for each backend, in the order they are made, so captureStopped[0] belongs
            // to the first.
            captureStopped.append(std::make_shared<bool>(false));
            return std::make_shared<CloudLiveDictationService>(
                CloudLiveDictationService::endpointOf(session),
                CloudLiveDictationService::Environment{
                    std::make_unique<WatchedCapture>(captureStopped.last()), clock});
        };
        make();
        engine->cloudSessionProvider = [this] {
            return std::optional(CloudDictationSession::withApiKey("K", stream.url()));
        };
    }

    QList<std::shared_ptr<bool>> captureStopped;
};

TEST_F(DictationEngineCloudIntegrationTest, AnEngineGoneStopsItsCaptureAndClosesItsSocket) {
    engine->toggleMenuRecording();
    ASSERT_TRUE(eventually([&] { return connected(0); }));
    engine.reset();
    // Checked at once, without waiting: the capture has to stop while the engine is being
    // destroyed. The closing of the socket may take some turns of the event loop.
    EXPECT_TRUE(*captureStopped[0]);
    EXPECT_TRUE(eventually([&] { return !connected(0); }));
}

TEST_F(DictationEngineCloudIntegrationTest, TheMenuDropsAStuckBackendAndListensAfresh) {
    engine->toggleMenuRecording();
    ASSERT_TRUE(eventually([&] { return connected(0); }));
    // The stand-in never answers the stop: the finish hangs until the menu clears it.
    engine->stopRecording();
    // Waits for the stop message to arrive, so that the finish is really under way when the menu
    // is used again.
    ASSERT_TRUE(
        eventually([&] { return stream.connections()[0].textFrames(R"({"type":"stop"})") == 1; }));
    engine->toggleMenuRecording();
    ASSERT_TRUE(eventually([&] { return connected(1); }));
    EXPECT_TRUE(eventually([&] { return !connected(0); }));

    stream.sendTranscript("Hello there", true, true);
    // The old finish must neither hold back the new session's text nor end its recording.
    ASSERT_TRUE(eventually([&] { return typer.field == "Hello there"; }));
    EXPECT_TRUE(engine->isRecording());
}

} // namespace
} // namespace dictation::testing
