/*
 * Writes the synced settings as JSON and reads them back member by member. Writing streams through
 * a JsonWriter, and the tree form is made by running the same code. Reading starts from a default
 * payload and overwrites each member that is present and decodes; the reading mode decides whether
 * an undecodable member is passed over or ends the read. The key names in the two directions must
 * agree, as nothing else ties them together.
 */
#include "PelicarteCore/model/SettingsSyncPayload.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/json/JsonWriter.h"

#include <QJsonArray>

namespace pelicarte {

namespace {

// Used for tags and canned prompts in both directions; changing it on one side alone would make
// written dates unreadable or wrong.
constexpr DateForm syncDates = DateForm::referenceSeconds;

// Reads one key: a missing or null value leaves the default in place, and so does an undecodable
// one unless reading strictly.
template <typename T, typename Read>
void readMember(const QJsonObject& object, QStringView key, SettingsSyncMemberReading reading,
                T& field, Read read) {
    // Tested before the mode is looked at, so a missing or null member is accepted in strict
    // reading too.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return;
    // The read finishes before the assignment, so a throw leaves the field's default whole, never
    // half filled. Only DecodeError is caught; other exceptions pass through in either mode.
    try {
        field = read(object);
    } catch (const json::DecodeError& error) {
        // Strict reading throws again with the key in the text, so the failure can be traced to
        // one member. Both values go into a single arg() call, so percent markers inside the
        // reason are not replaced.
        if (reading == SettingsSyncMemberReading::strict)
            throw json::DecodeError(QStringLiteral("\"%1\" could not be read (%2)")
                                        .arg(key, QString::fromUtf8(error.what()))
                                        .toStdString());
    }
}

template <typename T, typename Decode>
QList<T> listAt(const QJsonObject& object, QStringView key, Decode decode) {
    return json::list<T>(json::array(object, key), decode);
}

// One entry that is not a string fails the whole list: ["a", 1] throws and the "a" is dropped with
// it. In lenient reading of the payload, the member then keeps its default.
QStringList textsAt(const QJsonObject& object, QStringView key) {
    QStringList texts;
    for (const QJsonValue& value : json::array(object, key)) {
        if (!value.isString())
            throw json::DecodeError("not a text list");
        texts << value.toString();
    }
    return texts;
}

// Writes just the array, so the caller must have written the key first.
void writeTexts(JsonWriter& writer, const QStringList& texts) {
    writer.beginArray();
    for (const QString& text : texts)
        writer.string(text);
    writer.endArray();
}

} // namespace

// Keys go out in sorted order here too: itemHashes, name, sortIndex.
void SyncedWorkspace::writeJson(JsonWriter& writer) const {
    writer.beginObject().key("itemHashes");
    writeTexts(writer, itemHashes);
    writer.key("name").string(name);
    writer.key("sortIndex").integer(sortIndex).endObject();
}

SyncedWorkspace SyncedWorkspace::fromJson(const QJsonObject& object) {
    // Ordered by position as the struct takes them, not in the sorted order used for writing.
    return {json::string(object, u"name"), json::integer(object, u"sortIndex"),
            textsAt(object, u"itemHashes")};
}

// Written member by member in the sorted order of a QJsonObject's keys: a backup's workspaces
// are too many to build as a tree first.
void SettingsSyncPayload::writeJson(JsonWriter& writer) const {
    const auto tagJson = [](const Tag& tag) { return tag.toJson(syncDates); };
    const auto promptJson = [](const CannedPrompt& prompt) { return prompt.toJson(syncDates); };
    // Returns the writer so that a value can be chained on; each key must be followed by exactly
    // one value before the next key.
    const auto member = [&writer](const char* key) -> JsonWriter& { return writer.key(key); };
    writer.beginObject();
    // A new member belongs at its alphabetical place in this run and also needs a read in
    // fromJSONObject, or it would be saved but never restored.
    member("alternateNewTerminalCommands");
    writeTexts(writer, alternateNewTerminalCommands);
    member("autoFileSessionsEnabled").boolean(autoFileSessionsEnabled);
    member("autoNameUnnamedSessionsEnabled").boolean(autoNameUnnamedSessionsEnabled);
    member("autoResumeExitedAgents").boolean(autoResumeExitedAgents);
    // The prompts, tags and launchers are built as small JSON arrays and handed over whole, unlike
    // the workspaces below.
    member("cannedPrompts").value(json::arrayOf(cannedPrompts, promptJson));
    member("defaultLauncherId").string(defaultLauncherId);
    member("defaultNewTerminalCommand").string(defaultNewTerminalCommand);
    member("notifyOnDoSomethingForMe").boolean(notifyOnDoSomethingForMe);
    member("notifyOnSessionExited").boolean(notifyOnSessionExited);
    member("notifyOnSessionQuestion").boolean(notifyOnSessionQuestion);
    member("notifyOnSessionReady").boolean(notifyOnSessionReady);
    member("notifyOnSessionStuck").boolean(notifyOnSessionStuck);
    member("schemaVersion").integer(schemaVersion);
    member("steeringEscalationEnabled").boolean(steeringEscalationEnabled);
    member("steeringModelName").string(steeringModelName);
    member("steeringPrompts").value(json::arrayOf(steeringPrompts, &SteeringPrompt::toJson));
    member("tags").value(json::arrayOf(tags, tagJson));
    member("terminalLaunchers").value(json::arrayOf(terminalLaunchers, &TerminalLauncher::toJson));
    // Each workspace writes its own object straight into the open array, so no tree of all
    // workspaces is held in memory.
    member("workspaces").beginArray();
    for (const SyncedWorkspace& workspace : workspaces)
        workspace.writeJson(writer);
    writer.endArray().endObject();
}

// Goes through writeJson, so a member added there appears in this form as well.
QJsonObject SettingsSyncPayload::asJSONObject() const {
    return JsonWriter::objectWrittenBy([this](JsonWriter& writer) { writeJson(writer); });
}

SettingsSyncPayload SettingsSyncPayload::fromJSONObject(const QJsonValue& document,
                                                        SettingsSyncMemberReading reading) {
    // A document that is not an object is refused in both modes, with an error type of its own,
    // because there are no members to fall back from.
    if (!document.isObject())
        throw SettingsSyncPayloadError();
    const QJsonObject o = document.toObject();
    SettingsSyncPayload p;
    // Binds the document and the mode, so each read below names just its field, key and decoder.
    // The decoder is given the whole object and looks the key up itself.
    const auto member = [&](auto& field, QStringView key, auto read) {
        readMember(o, key, reading, field, read);
    };
    const auto flag = [&](bool& field, QStringView key) {
        // The key is captured by value; it views a string literal, which outlives the call.
        member(field, key, [key](const QJsonObject& obj) { return json::boolean(obj, key); });
    };
    const auto text = [&](QString& field, QStringView key) {
        member(field, key, [key](const QJsonObject& obj) { return json::string(obj, key); });
    };
    // Each member is read independently, so the order of these calls matters only for which
    // failure strict reading reports first.
    member(p.schemaVersion, u"schemaVersion",
           [](const QJsonObject& obj) { return json::integer(obj, u"schemaVersion"); });
    member(p.tags, u"tags", [](const QJsonObject& obj) {
        // Tag dates are decoded with the form writeJson used for them.
        return listAt<Tag>(obj, u"tags",
                           [](const QJsonObject& e) { return Tag::fromJson(e, syncDates); });
    });
    member(p.cannedPrompts, u"cannedPrompts", [](const QJsonObject& obj) {
        return listAt<CannedPrompt>(obj, u"cannedPrompts", [](const QJsonObject& e) {
            return CannedPrompt::fromJson(e, syncDates);
        });
    });
    member(p.steeringPrompts, u"steeringPrompts", [](const QJsonObject& obj) {
        return listAt<SteeringPrompt>(obj, u"steeringPrompts", &SteeringPrompt::fromJson);
    });
    text(p.defaultNewTerminalCommand, u"defaultNewTerminalCommand");
    text(p.steeringModelName, u"steeringModelName");
    flag(p.steeringEscalationEnabled, u"steeringEscalationEnabled");
    flag(p.autoFileSessionsEnabled, u"autoFileSessionsEnabled");
    flag(p.autoNameUnnamedSessionsEnabled, u"autoNameUnnamedSessionsEnabled");
    // If decoding throws for one workspace, the exception reaches readMember and the list is not
    // assigned at all.
    member(p.workspaces, u"workspaces", [](const QJsonObject& obj) {
        return listAt<SyncedWorkspace>(obj, u"workspaces", &SyncedWorkspace::fromJson);
    });
    flag(p.notifyOnSessionReady, u"notifyOnSessionReady");
    flag(p.notifyOnSessionStuck, u"notifyOnSessionStuck");
    flag(p.notifyOnDoSomethingForMe, u"notifyOnDoSomethingForMe");
    flag(p.notifyOnSessionExited, u"notifyOnSessionExited");
    flag(p.notifyOnSessionQuestion, u"notifyOnSessionQuestion");
    flag(p.autoResumeExitedAgents, u"autoResumeExitedAgents");
    member(p.alternateNewTerminalCommands, u"alternateNewTerminalCommands",
           [](const QJsonObject& obj) { return textsAt(obj, u"alternateNewTerminalCommands"); });
    member(p.terminalLaunchers, u"terminalLaunchers", [](const QJsonObject& obj) {
        return listAt<TerminalLauncher>(obj, u"terminalLaunchers", &TerminalLauncher::fromJson);
    });
    text(p.defaultLauncherId, u"defaultLauncherId");
    // After a lenient read the payload may mix stored and default values: if "tags" fails to
    // decode, schemaVersion and the others still come from the document.
    return p;
}

} // namespace pelicarte
