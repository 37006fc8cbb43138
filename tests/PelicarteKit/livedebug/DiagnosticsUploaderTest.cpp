#include "PelicarteKit/livedebug/views/DiagnosticsUploader.h"
#include "PelicarteKit/livedebug/views/DiagnosticsUploadError.h"

#include "fakes/FakeProblemReportIntake.h"
#include "support/RunTask.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;
using pelicarte::fakes::FakeProblemReportIntake;
using pelicarte::fakes::HttpReply;
using pelicarte::testing::runTask;

namespace diagnostics_uploader_test {

const DiagnosticsUploader::Report report{"Pelicarte", "Connecting to a server", "It broke",
                                         "details"};

TEST(DiagnosticsUploader, PostsExactlySixMembersAndReturnsTheReference) {
    FakeProblemReportIntake intake;
    QNetworkAccessManager network;
    EXPECT_EQ(runTask(DiagnosticsUploader::upload(report, network, intake.url())), "R1");
    ASSERT_EQ(intake.requests().size(), 1);
    const auto& request = intake.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/app-issues");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body, (QJsonObject{{"app_name", "Pelicarte"},
                                 {"source", "user_report"},
                                 {"task_description", "Connecting to a server"},
                                 {"problem_description", "It broke"},
                                 {"technical_details", "details"},
                                 {"severity", "info"}}));
}

TEST(DiagnosticsUploader, RepliesWithoutAReferenceBecomeTypedErrors) {
    const struct {
        const char* name;
        HttpReply reply;
        DiagnosticsUploadError::Kind kind;
        const char* description;
    } cases[] = {
        {"numeric id",
         {200, {}, R"({"id":7})"},
         DiagnosticsUploadError::Kind::noReferenceReturned,
         "The report was accepted but the server didn't return a reference number."},
        {"empty body",
         {201, {}, ""},
         DiagnosticsUploadError::Kind::noReferenceReturned,
         "The report was accepted but the server didn't return a reference number."},
        {"empty id",
         {201, {}, R"({"id":""})"},
         DiagnosticsUploadError::Kind::noReferenceReturned,
         "The report was accepted but the server didn't return a reference number."},
        {"not found",
         {404, {{"Content-Type", "text/html"}}, "<html>missing</html>"},
         DiagnosticsUploadError::Kind::badResponse,
         "Couldn't send the report — the server returned status 404."},
        {"server error",
         {500, {}, "oops"},
         DiagnosticsUploadError::Kind::badResponse,
         "Couldn't send the report — the server returned status 500."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProblemReportIntake intake;
        intake.script({c.reply});
        QNetworkAccessManager network;
        try {
            runTask(DiagnosticsUploader::upload(report, network, intake.url()));
            ADD_FAILURE() << "no error";
        } catch (const DiagnosticsUploadError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.errorDescription(), QString::fromUtf8(c.description));
            if (c.kind == DiagnosticsUploadError::Kind::badResponse) {
                EXPECT_EQ(error.status(), c.reply.status);
                EXPECT_EQ(error.body(), QString::fromUtf8(c.reply.body));
            }
        }
    }
}

TEST(DiagnosticsUploader, SilenceRunsIntoTheTimeLimit) {
    FakeProblemReportIntake intake;
    intake.script({std::nullopt});
    QNetworkAccessManager network;
    EXPECT_THROW(runTask(DiagnosticsUploader::upload(report, network, intake.url(), 200ms)),
                 DiagnosticsTransferError);
    EXPECT_EQ(intake.requests().size(), 1);
}

TEST(DiagnosticsUploader, OnlyHttpsOrThisComputerMayReceiveTheReport) {
    QNetworkAccessManager network;
    for (const char* address :
         {"http://intake.example/api/app-issues", "ftp://127.0.0.1/api/app-issues",
          "https://user:pw@intake.example/api/app-issues"}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(runTask(DiagnosticsUploader::upload(report, network, QUrl(address))),
                     DiagnosticsTransferError);
    }
    EXPECT_THROW(runTask(DiagnosticsUploader::upload(report, network, std::nullopt)),
                 DiagnosticsTransferError);
    EXPECT_TRUE(DiagnosticsUploader::endpoint().has_value()) << "the build's address";
}

} // namespace diagnostics_uploader_test
