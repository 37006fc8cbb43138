#include "DictationKit/backend/DictationError.h"
#include "DictationKit/polish/NoOpDictationPolishService.h"
#include "DictationKit/polish/PolishTransferError.h"
#include "DictationKit/polish/VeskBackendPolishService.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "fakes/FakePolishService.h"
#include "support/RunTask.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace dictation;
using pelicarte::fakes::FakePolishService;
using pelicarte::fakes::HttpReply;
using pelicarte::testing::runTask;

namespace {

class PolishServiceTest : public ::testing::Test {
protected:
    DictationPolishResult polish(const QString& text, std::optional<QString> context = {}) {
        return runTask(client.polish(text, std::move(context)));
    }
    QJsonObject sentBody(int index) const {
        return QJsonDocument::fromJson(fake.requests().at(index).body).object();
    }

    FakePolishService fake;
    QNetworkAccessManager network;
    VeskBackendPolishService client{fake.baseURL(), "token-1", network};
};

} // namespace

TEST_F(PolishServiceTest, PostsTheTextWithBothCredentials) {
    fake.script({{FakePolishService::polishedReply("Hello, world.")},
                 {FakePolishService::polishedReply("")}});
    EXPECT_EQ(polish("hello world"), (DictationPolishResult{"hello world", "Hello, world."}));
    EXPECT_EQ(polish("um so", "terminal"), (DictationPolishResult{"um so", ""}));

    ASSERT_EQ(fake.requests().size(), 2);
    EXPECT_EQ(sentBody(0), QJsonObject({{"text", "hello world"}}));
    EXPECT_EQ(sentBody(1), QJsonObject({{"text", "um so"}, {"context", "terminal"}}));
    for (const auto& request : fake.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/api/v1/dictation/polish");
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
        EXPECT_EQ(request.headers.value("x-session-token"), "token-1");
        EXPECT_EQ(request.headers.value("cookie"), "norvanta_session=token-1");
    }
}

TEST_F(PolishServiceTest, AnyStatusButOkIsTheLibrarysError) {
    for (const int status : {201, 204, 401}) {
        fake.script(
            {{HttpReply{status, {}, status == 204 ? QByteArray() : R"({"polished":"x"})"}}});
        try {
            polish("hello");
            ADD_FAILURE() << status;
        } catch (const DomainError& error) {
            EXPECT_EQ(error, (DomainError{"DictationPolish", -1, "Polish request failed"}))
                << status;
        }
    }
}

TEST_F(PolishServiceTest, AnOkWithoutPolishedTextIsADecodingError) {
    fake.script({{HttpReply{200, {}, R"({"text":"hello"})"}}});
    EXPECT_THROW(polish("hello"), pelicarte::json::DecodeError);
}

TEST_F(PolishServiceTest, GivesUpAfterTwoSeconds) {
    fake.script({{FakePolishService::polishedReply("late"), std::chrono::milliseconds(3000)}});
    try {
        polish("hello");
        ADD_FAILURE() << "answered";
    } catch (const PolishTransferError& error) {
        // The transfer timeout, not the late answer.
        EXPECT_EQ(error.code(), QNetworkReply::OperationCanceledError);
    }
}

TEST_F(PolishServiceTest, TheTokenTravelsOnlyEncryptedOrToThisComputer) {
    VeskBackendPolishService remote(QUrl("http://speech.example.com"), "token-1", network);
    try {
        runTask(remote.polish("hello"));
        ADD_FAILURE() << "sent";
    } catch (const PolishTransferError& error) {
        // Refused before any lookup or connection.
        EXPECT_EQ(error.code(), QNetworkReply::ProtocolInvalidOperationError);
    }
    EXPECT_TRUE(fake.requests().isEmpty());
}

TEST(NoOpDictationPolishService, GivesTheTextBackTwice) {
    NoOpDictationPolishService service;
    EXPECT_EQ(runTask(service.polish("hello", "context")),
              (DictationPolishResult{"hello", "hello"}));
    EXPECT_EQ(runTask(service.polish("")), (DictationPolishResult{"", ""}));
}
