#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVarLengthArray>

#include <functional>
#include <optional>

namespace pelicarte {

// Writes a JSON document straight into bytes, exactly as QJsonDocument would write the same tree
// (compact, or indented by four spaces): large lists are written without building a tree first.
// Keys must come in the order a QJsonObject keeps them, sorted.
class JsonWriter {
public:
    enum class Form { compact, indented };

    explicit JsonWriter(Form form);

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // A key of plain ASCII letters, written as it is.
    JsonWriter& key(const char* name);
    JsonWriter& string(const QString& text);
    JsonWriter& integer(qint64 number);
    JsonWriter& boolean(bool flag);
    // A member written only when its value is there.
    JsonWriter& optionalString(const char* name, const std::optional<QString>& text);
    JsonWriter& optionalInteger(const char* name, const std::optional<qint64>& number);
    JsonWriter& optionalBoolean(const char* name, const std::optional<bool>& flag);
    // Any value, objects and arrays included.
    JsonWriter& value(const QJsonValue& value);

    // The document once its outermost container is closed.
    QByteArray bytes() const { return m_bytes; }

    // The object that `write` writes, as a tree: types written to bytes get their tree form from
    // the same writing.
    static QJsonObject objectWrittenBy(const std::function<void(JsonWriter&)>& write);

private:
    // Opens the next element of the current container: separator and indentation.
    void element();
    void open(char bracket);
    void close(char bracket);
    void quoted(QStringView text);
    void name(QStringView text);
    void afterName();

    QByteArray m_bytes;
    const Form m_form;
    // Elements written so far in each open container, outermost first.
    QVarLengthArray<qsizetype, 8> m_counts;
    bool m_afterKey = false;
};

} // namespace pelicarte
