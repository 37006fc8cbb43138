#include "PelicarteCore/json/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace pelicarte {

namespace {

constexpr qsizetype indentWidth = 4;

// Printable ASCII without quote or backslash: Qt writes such a text as it is.
bool isPlain(QStringView text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7E || u == u'"' || u == u'\\')
            return false;
    }
    return true;
}

// Qt's own writing of one scalar: texts that need escaping, and the numbers, Booleans and nulls
// of a QJsonValue.
QByteArray qtScalar(const QJsonValue& value) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

JsonWriter::JsonWriter(Form form) : m_form(form) {}

void JsonWriter::element() {
    if (std::exchange(m_afterKey, false) || m_counts.isEmpty())
        return;
    if (m_counts.last()++ > 0)
        m_bytes.append(m_form == Form::compact ? QByteArrayView(",") : QByteArrayView(",\n"));
    if (m_form == Form::indented)
        m_bytes.append(indentWidth * m_counts.size(), ' ');
}

void JsonWriter::open(char bracket) {
    element();
    m_bytes.append(bracket);
    if (m_form == Form::indented)
        m_bytes.append('\n');
    m_counts.append(0);
}

void JsonWriter::close(char bracket) {
    const bool empty = m_counts.last() == 0;
    m_counts.removeLast();
    if (m_form == Form::indented) {
        if (!empty)
            m_bytes.append('\n');
        m_bytes.append(indentWidth * m_counts.size(), ' ');
    }
    m_bytes.append(bracket);
    if (m_form == Form::indented && m_counts.isEmpty())
        m_bytes.append('\n');
}

JsonWriter& JsonWriter::beginObject() {
    open('{');
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    close('}');
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    open('[');
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    close(']');
    return *this;
}

void JsonWriter::quoted(QStringView text) {
    if (!isPlain(text)) {
        m_bytes.append(qtScalar(text.toString()));
        return;
    }
    m_bytes.append('"');
    const qsizetype start = m_bytes.size();
    m_bytes.resize(start + text.size());
    char* out = m_bytes.data() + start;
    for (const QChar c : text)
        *out++ = static_cast<char>(c.unicode());
    m_bytes.append('"');
}

void JsonWriter::name(QStringView text) {
    element();
    quoted(text);
    afterName();
}

void JsonWriter::afterName() {
    m_bytes.append(m_form == Form::compact ? QByteArrayView(":") : QByteArrayView(": "));
    m_afterKey = true;
}

JsonWriter& JsonWriter::key(const char* name) {
    element();
    m_bytes.append('"').append(name).append('"');
    afterName();
    return *this;
}

JsonWriter& JsonWriter::string(const QString& text) {
    element();
    quoted(text);
    return *this;
}

JsonWriter& JsonWriter::integer(qint64 number) {
    element();
    m_bytes.append(QByteArray::number(number));
    return *this;
}

JsonWriter& JsonWriter::boolean(bool flag) {
    element();
    m_bytes.append(flag ? QByteArrayView("true") : QByteArrayView("false"));
    return *this;
}

JsonWriter& JsonWriter::optionalString(const char* name, const std::optional<QString>& text) {
    return text ? key(name).string(*text) : *this;
}

JsonWriter& JsonWriter::optionalInteger(const char* name, const std::optional<qint64>& number) {
    return number ? key(name).integer(*number) : *this;
}

JsonWriter& JsonWriter::optionalBoolean(const char* name, const std::optional<bool>& flag) {
    return flag ? key(name).boolean(*flag) : *this;
}

JsonWriter& JsonWriter::value(const QJsonValue& value) {
    if (value.isString())
        return string(value.toString());
    if (value.isObject()) {
        beginObject();
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            name(it.key());
            this->value(it.value());
        }
        return endObject();
    }
    if (value.isArray()) {
        beginArray();
        for (const QJsonValue& element : value.toArray())
            this->value(element);
        return endArray();
    }
    element();
    m_bytes.append(qtScalar(value));
    return *this;
}

QJsonObject JsonWriter::objectWrittenBy(const std::function<void(JsonWriter&)>& write) {
    JsonWriter writer(Form::compact);
    write(writer);
    return QJsonDocument::fromJson(writer.bytes()).object();
}

} // namespace pelicarte
