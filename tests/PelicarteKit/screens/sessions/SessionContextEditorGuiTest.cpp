#include "PelicarteKit/dictation/DictationControlling.h"
#include "PelicarteKit/screens/sessions/SessionContextEditor.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/steering/Steering.h"
#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/model/AppModelFixture.h"

#include "PelicarteCore/persistence/SteeringConfigStore.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelicarte {
namespace {

// Dictation the test speaks for: toggling starts or finishes, cancelling drops the sink.
class SpokenDictation : public DictationControlling {
public:
    // A toggle while recording just stops: the new sink is ignored and the old one stays, so a
    // phrase that arrives after stopping is still delivered. Only cancel drops it.
    void toggle(Sink onEmit) override {
        if (isRecording().get()) {
            setRecording(false);
            return;
        }
        // The sink is in place before recording is announced, so whoever reacts to the change can
        // already be spoken to.
        sink = std::move(onEmit);
        setRecording(true);
    }
    void cancel() override {
        sink = nullptr;
        setRecording(false);
        setPartialText(QString());
    }
    void say(const QString& phrase) {
        if (sink)
            sink(phrase);
    }
    using DictationControlling::setPartialText;
    Sink sink;
};

class FailingSteeringStore final : public InMemorySteeringConfigStore {
public:
    // Throws before the base class is reached, so a failed save leaves the stored entries as they
    // were.
    void saveAll(const QList<PerSessionSteeringConfig>& entries) override {
        if (failing)
            throw std::runtime_error("disk full");
        InMemorySteeringConfigStore::saveAll(entries);
    }
    bool failing = false;
};

class SessionContextEditorGuiTest : public ::testing::Test {
protected:
    // The store has to be in the dependencies before make() builds the model from them.
    SessionContextEditorGuiTest() {
        fixture.dependencies.steeringConfigStore = store;
        model = &fixture.make();
    }

    SessionContextEditor& showEditor(std::optional<QString> socket = std::nullopt) {
        auto dictation = std::make_unique<SpokenDictation>();
        // The pointer is taken before ownership moves to the editor. It follows the editor shown
        // last, so with two editors open it speaks to the second.
        spoken = dictation.get();
        SessionRef ref;
        ref.serverId = serverId;
        ref.sessionName = "work";
        ref.socketName = std::move(socket);
        editors.push_back(std::make_unique<SessionContextEditor>(
            SessionContextEditor::Services{model->steering(), model->steeringAsking(),
                                           model->storageNotices(), model->preferences(),
                                           model->gatewaySession()},
            ref, std::move(dictation)));
        // The vector holds pointers, so this reference stays valid when a further editor makes the
        // vector grow.
        SessionContextEditor& editor = *editors.back();
        editor.resize(420, 200);
        editor.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
        QCoreApplication::processEvents();
        return editor;
    }

    static void settle() { QCoreApplication::processEvents(); }

    testing::AppModelFixture fixture;
    std::shared_ptr<FailingSteeringStore> store = std::make_shared<FailingSteeringStore>();
    AppModel* model = nullptr;
    QUuid serverId = QUuid::createUuid();
    SpokenDictation* spoken = nullptr;
    // Declared last and so destroyed first, while the model whose services the editors were given
    // still exists.
    std::vector<std::unique_ptr<SessionContextEditor>> editors;
};

TEST_F(SessionContextEditorGuiTest, WordingAndSavedFollowTheStoredNote) {
    SessionContextEditor& editor = showEditor();
    EXPECT_EQ(editor.text(), "");
    EXPECT_EQ(editor.saveButton().text(), "Save context");
    EXPECT_FALSE(editor.saveButton().isEnabled());
    EXPECT_FALSE(editor.confirmation().isVisible());

    QTest::keyClicks(&editor.field(), "Billing API");
    EXPECT_TRUE(editor.saveButton().isEnabled());
    editor.saveButton().click();
    settle();
    EXPECT_EQ(model->steering().sessionContext(serverId, "work", std::nullopt), "Billing API");
    EXPECT_EQ(editor.saveButton().text(), "Update context");
    EXPECT_FALSE(editor.saveButton().isEnabled());
    EXPECT_TRUE(editor.confirmation().isVisible());
    EXPECT_EQ(editor.confirmation().text(), "Saved");
    testing::keepScreenshot(editor.grab().toImage(), "session-context-editor-saved");

    // Typing hides "Saved"; typing back to the stored text disables the button, still hidden.
    QTest::keyClicks(&editor.field(), "!");
    EXPECT_FALSE(editor.confirmation().isVisible());
    // The field is back at "Billing API", the stored note, so there is nothing to save.
    QTest::keyClick(&editor.field(), Qt::Key_Backspace);
    EXPECT_FALSE(editor.saveButton().isEnabled());
    EXPECT_FALSE(editor.confirmation().isVisible());

    // Clearing stores the empty note and keeps the record's other settings.
    editor.setText("");
    editor.saveButton().click();
    settle();
    EXPECT_EQ(editor.saveButton().text(), "Save context");
    // One record is still there: an empty note does not remove it.
    EXPECT_EQ(store->loadAll().size(), 1);
}

TEST_F(SessionContextEditorGuiTest, AFailedWriteShowsTheModelsErrorInsteadOfSaved) {
    SessionContextEditor& editor = showEditor();
    store->failing = true;
    editor.setText("for the release");
    editor.saveButton().click();
    settle();
    EXPECT_TRUE(editor.confirmation().isVisible());
    // The confirmation line serves for both outcomes, so being visible does not mean that the save
    // worked.
    EXPECT_NE(editor.confirmation().text(), "Saved");
    EXPECT_TRUE(editor.confirmation().text().startsWith("Couldn't save steering settings: "))
        << editor.confirmation().text().toStdString();
    testing::keepScreenshot(editor.grab().toImage(), "session-context-editor-failed");
    // Once the store works again, the next save must replace the error.
    store->failing = false;
    editor.setText("for the release!");
    editor.saveButton().click();
    settle();
    EXPECT_EQ(editor.confirmation().text(), "Saved");
}

TEST_F(SessionContextEditorGuiTest, DictationSpacingAndNothingAfterLeaving) {
    // The phrase is trimmed, then joined with one space unless the text is empty or already ends
    // in white space. So "notes" and "  more words \n" give "notes more words", while "line\n"
    // takes "next" directly. A phrase of nothing but white space adds nothing, not even the
    // joining space.
    const QList<std::tuple<QString, QString, QString>> cases{
        {"notes", "  more words \n", "notes more words"},
        {"line\n", " next ", "line\nnext"},
        {"space ", "x", "space x"},
        {"", "  first  ", "first"},
        {"kept", " \n ", "kept"},
    };
    for (const auto& [text, phrase, expected] : cases)
        EXPECT_EQ(SessionContextEditor::appendingDictation(text, phrase), expected);

    SessionContextEditor& editor = showEditor();
    editor.micButton().click();
    settle();
    EXPECT_EQ(editor.micButton().property("symbolName"), "mic.fill");
    EXPECT_EQ(editor.micButton().toolTip(), "Stop dictation");
    spoken->setPartialText("hello th");
    settle();
    EXPECT_TRUE(editor.liveLine().isVisible());
    // The partial "hello th" was shown on the live line alone; had it also gone into the field,
    // the text would now hold both.
    spoken->say(" hello there ");
    EXPECT_EQ(editor.text(), "hello there");
    editor.hide();
    // Hiding the editor must end dictation, so this late phrase may not change the field.
    spoken->say("after closing");
    EXPECT_EQ(editor.text(), "hello there");
    EXPECT_EQ(model->steering().sessionContext(serverId, "work", std::nullopt), "")
        << "dictation never saves";
}

TEST_F(SessionContextEditorGuiTest, DefaultSocketAndNoneShareOneNoteAcrossEditors) {
    SessionContextEditor& plain = showEditor();
    // No socket and the socket named "default" must lead to the same stored note.
    SessionContextEditor& named = showEditor(QStringLiteral("default"));
    plain.setText("shared");
    plain.saveButton().click();
    settle();
    EXPECT_EQ(named.text(), "") << "the other editor's field stays";
    EXPECT_EQ(named.saveButton().text(), "Update context");
    // Typing the stored text by hand leaves nothing to save, though this editor never saved it.
    named.setText("shared");
    EXPECT_FALSE(named.saveButton().isEnabled());
    EXPECT_EQ(model->steering().sessionContext(serverId, "work", QStringLiteral("default")),
              "shared");

    const auto audit = testing::auditAccessibility(plain);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

} // namespace
} // namespace pelicarte
