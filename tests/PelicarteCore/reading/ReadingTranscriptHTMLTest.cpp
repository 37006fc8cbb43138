#include "PelicarteCore/reading/ReadingTranscriptHTML.h"
#include "PelicarteCore/reading/ReadingTranscriptParser.h"

#include "ReadingTranscriptFixtures.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

ReadingMessage htmlTestMessage(ReadingRole role, const QString& text,
                               std::optional<QDateTime> timestamp = std::nullopt) {
    ReadingMessage message;
    message.role = role;
    message.text = text;
    message.timestamp = timestamp;
    return message;
}

// Grouped rows, reasoning, tools, an image, links, emphasis and code: one of each.
QList<ReadingMessage> smallConversation(const QDateTime& at) {
    ReadingMessage reply = htmlTestMessage(
        ReadingRole::assistant,
        u"## Steps\nSee [the docs](https://example.com/docs \"Docs\") or https://a.dev/x.\n"
        u"Use *care* with snake_case and /etc/hosts.\n```\nif a < b {\n}\n```\n1. first\n"
        u"2) second"_qs,
        at);
    reply.images = {{u"image/png"_qs, u"iVBORw0K\nGgo="_qs},
                     {u"image/png"_qs, u"AAAA\" onerror=\"alert(1)"_qs}};
    reply.reasoning = {u"Check the **bounds**."_qs};
    reply.toolActivity = {{u"Bash"_qs, u"  cd src && make\nmake test  "_qs},
                           {u"Read"_qs, u"  \n "_qs}};
    return {htmlTestMessage(ReadingRole::user, u"Show me `a<b>` & the **plan**"_qs, at), reply,
            htmlTestMessage(ReadingRole::assistant, u"Done."_qs),
            htmlTestMessage(ReadingRole::user, u"Thanks [x](javascript:alert(1))"_qs)};
}

QString paragraphHTML(const QString& text) {
    const QString document = ReadingTranscriptHTML::renderDocument(
        {htmlTestMessage(ReadingRole::assistant, text)}, u"Claude"_qs, true, {});
    const qsizetype from = document.indexOf(u"<div class=\"md\">") + 16;
    return document.mid(from, document.indexOf(u"</div></div></div>", from) - from);
}

} // namespace

TEST(ReadingTranscriptHTML, SmallConversationDocumentByteForByte) {
    const QDateTime at(QDate(2026, 3, 2), QTime(9, 15), Qt::UTC);
    const QString document = ReadingTranscriptHTML::renderDocument(
        smallConversation(at), u"Claude"_qs, true, u"Plan <\"A\" & 'B'>"_qs);
    // The time follows the system's locale and zone, as a reader's own clock shows it.
    const QString time = QLocale::system().toString(at.toLocalTime().time(), QLocale::ShortFormat);
    ASSERT_FALSE(time.isEmpty());
    const QString expected =
        QString::fromUtf8(test::transcriptFixture(u"transcript-export-light.html"_qs))
            .replace(u"{{time}}"_qs, time);
    EXPECT_EQ(document.toStdString(), expected.toStdString());

    const QString dark =
        ReadingTranscriptHTML::renderDocument(smallConversation(at), u"Claude"_qs, false, u"t"_qs);
    EXPECT_TRUE(dark.contains(u"<body class=\"dark\">"));
    EXPECT_TRUE(dark.contains(u"body { margin: 0; background: #1c1c1e; color: #f2f2f7;"));
    EXPECT_TRUE(dark.contains(u"color: #ff809e; background: rgba(255,255,255,0.10);"));
    EXPECT_FALSE(dark.contains(u"{muted}"));
}

TEST(ReadingTranscriptHTML, EmptyConversationShowsTheNotice) {
    const QString document = ReadingTranscriptHTML::renderDocument(QList<ReadingMessage>{},
                                                                   u"Claude"_qs, false, u"x"_qs);
    EXPECT_TRUE(document.endsWith(u"<main class=\"reading\">\n<div class=\"empty\">No conversation "
                                  u"to show.</div>\n</main>\n</body>\n</html>"));
}

TEST(ReadingTranscriptHTML, RowsAndLabels) {
    ReadingMessage thinking = htmlTestMessage(ReadingRole::assistant, {});
    thinking.reasoning = {u"a"_qs, u"b"_qs, u"c"_qs};
    thinking.toolActivity = {{u"Grep"_qs, u"\n  pattern  \r\nrest"_qs}};
    const QString document = ReadingTranscriptHTML::renderDocument(
        {thinking, htmlTestMessage(ReadingRole::user, u"hi"_qs),
         htmlTestMessage(ReadingRole::assistant, u"### Third\n\n9. nine"_qs)},
        u"Codex & Co"_qs, true, {});
    EXPECT_TRUE(document.contains(u"<summary>3 reasoning steps</summary>"));
    EXPECT_TRUE(document.contains(u"<summary>Ran 1 tool</summary><div class=\"tools-body\"><div "
                                  u"class=\"tool-line\">Grep pattern</div>"));
    EXPECT_FALSE(document.contains(u"<div class=\"md\"></div>"));
    EXPECT_EQ(document.count(u"grouped"), 1); // the style sheet's rule only
    EXPECT_EQ(document.count(u"<span class=\"name\">Codex &amp; Co</span>"), 2);
    EXPECT_TRUE(document.contains(
        u"<h3>Third</h3><ol class=\"exact-numbered\"><li><span class=\"num\">9.</span><span>"
        u"nine</span></li></ol>"));
}

TEST(ReadingTranscriptHTML, InlineMarkdown) {
    const std::vector<std::pair<QString, QString>> cases = {
        {u"a **b** __c__ *d* _e_ * f*"_qs,
         u"<p>a <strong>b</strong> <strong>c</strong> <em>d</em> <em>e</em> * f*</p>"_qs},
        {u"my_var_name and _x"_qs, u"<p>my_var_name and _x</p>"_qs},
        {u"**unclosed and `tick"_qs, u"<p>**unclosed and `tick</p>"_qs},
        {u"`` a ` b `` x"_qs, u"<p><code class=\"inline\"> a ` b </code> x</p>"_qs},
        {u"[out [in](https://i.dev)](https://o.dev)"_qs,
         u"<p><a href=\"https://i.dev\" rel=\"nofollow\">out [in</a>](https://o.dev)</p>"_qs},
        {u"[*x* `c`](https://a.io/q?a=1&b=\"2\")"_qs,
         u"<p><a href=\"https://a.io/q?a=1&amp;b=&quot;2&quot;\" rel=\"nofollow\"><em>x</em> "
         u"<code class=\"inline\">c</code></a></p>"_qs},
        {u"line one\nline two"_qs, u"<p>line one<br>line two</p>"_qs},
        {u"visit www.example.zz today"_qs,
         u"<p>visit <a href=\"https://www.example.zz\" rel=\"nofollow\">www.example.zz</a> "
         u"today</p>"_qs},
        {u"| a | b |\n|---|---|\n| **x** | y |"_qs,
         u"<table><thead><tr><th>a</th><th>b</th></tr></thead><tbody><tr><td><strong>x</strong>"
         u"</td><td>y</td></tr></tbody></table>"_qs},
        {u"- one\n- two"_qs, u"<ul><li>one</li><li>two</li></ul>"_qs},
    };
    for (const auto& [text, html] : cases)
        EXPECT_EQ(paragraphHTML(text).toStdString(), html.toStdString()) << text.toStdString();
}

// A page with script in it could run it from a link: only web, mail and relative targets link.
TEST(ReadingTranscriptHTML, LinksWithScriptSchemesStayText) {
    const std::vector<std::pair<QString, bool>> cases = {
        {u"javascript:alert(1)"_qs, false},
        {u"JavaScript:alert(1)"_qs, false},
        {u"data:text/html,hi"_qs, false},
        {u"vbscript:msgbox"_qs, false},
        {u"\u0001javascript:alert(1)"_qs, false},
        {u"file:///etc/passwd"_qs, false},
        {u"https://ok.dev"_qs, true},
        {u"HTTP://ok.dev"_qs, true},
        {u"mailto:me@ok.dev"_qs, true},
        {u"docs/a.md"_qs, true},
        {u"#part"_qs, true},
        {u"./x:y"_qs, true},
    };
    for (const auto& [target, linked] : cases) {
        const QString html = paragraphHTML(u"[go]("_qs + target + u')');
        EXPECT_EQ(html.contains(u"<a href="), linked) << html.toStdString();
        if (!linked) {
            EXPECT_TRUE(html.startsWith(u"<p>[go]("_qs)) << html.toStdString();
        }
    }
}

// An image's text goes into an attribute unescaped, so anything outside Base64 leaves it out.
TEST(ReadingTranscriptHTML, ImagesOutsideTheBase64AlphabetAreLeftOut) {
    ReadingMessage message = htmlTestMessage(ReadingRole::user, u"see"_qs);
    message.images = {{u"image/png"_qs, u"AAAA\" onerror=\"alert(1)"_qs},
                      {u"image/png"_qs, u"AA AA"_qs}};
    const QString document =
        ReadingTranscriptHTML::renderDocument({message}, u"Claude"_qs, true, {});
    EXPECT_FALSE(document.contains(u"<img"));
    EXPECT_FALSE(document.contains(u"class=\"images\""));
    EXPECT_FALSE(document.contains(u"onerror"));
}

// Each fixture transcript is read by its own parser and named after its agent.
TEST(ReadingTranscriptHTML, TranscriptsOfEachAgent) {
    const std::vector<std::tuple<QString, ReadingTranscriptKind, QString>> cases = {
        {u"claude-code.jsonl"_qs, ReadingTranscriptKind::claude, u"Claude"_qs},
        {u"codex-rollout.jsonl"_qs, ReadingTranscriptKind::codex, u"Codex"_qs},
        {u"gemini-session.jsonl"_qs, ReadingTranscriptKind::gemini, u"Gemini"_qs},
        {u"antigravity-transcript.jsonl"_qs, ReadingTranscriptKind::antigravity, u"Antigravity"_qs},
    };
    for (const auto& [name, kind, assistant] : cases) {
        const QString text = QString::fromUtf8(test::transcriptFixture(name));
        const QList<ReadingMessage> messages = ReadingTranscriptParser::parse(text, kind);
        ASSERT_FALSE(messages.isEmpty()) << name.toStdString();
        const QString document = ReadingTranscriptHTML::renderDocument(text, true, name);
        EXPECT_EQ(document, ReadingTranscriptHTML::renderDocument(messages, assistant, true, name));
        EXPECT_TRUE(document.contains(u"<span class=\"name\">"_qs + assistant + u"</span>"_qs))
            << name.toStdString();
        EXPECT_EQ(document.count(u"<div class=\"row "), messages.size());
    }
    // No kind recognised: read as Claude Code's, which gives nothing here.
    EXPECT_TRUE(ReadingTranscriptHTML::renderDocument(u"not a transcript", false, {})
                    .contains(u"No conversation to show."));
}
