#include "PelicarteCore/model/CannedPromptSeed.h"

namespace pelicarte::CannedPromptSeed {

namespace {

QList<CannedPrompt> makeStarter() {
    const std::pair<QString, QString> texts[] = {
        {QStringLiteral("Summarize session"),
         QStringLiteral(
             "Please summarize what we've worked on in this session \u2014 what shipped, "
             "what's still in progress, and any open questions.")},
        {QStringLiteral("Show me what changed"),
         QStringLiteral("Show me a summary of all the code changes you made in this session "
                        "\u2014 which files were modified and what each change does.")},
        {QStringLiteral("Run the tests"),
         QStringLiteral("Run all the tests for the parts of the codebase we touched and report "
                        "the results.")},
        {QStringLiteral("Review what we just did"),
         QStringLiteral("Review the changes we just made. Look for bugs, missing test coverage, "
                        "edge cases we didn't handle, and anything that could break in "
                        "production.")},
        {QStringLiteral("What's next?"),
         QStringLiteral("Given where we are now, what's the next most important thing to work "
                        "on, and why?")},
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<CannedPrompt> prompts;
    for (const auto& [label, body] : texts)
        prompts.append({QUuid::createUuid(), label, body, now});
    return prompts;
}

} // namespace

const QList<CannedPrompt>& starter() {
    // Function-local statics initialise once, also under concurrent first reads.
    static const QList<CannedPrompt> prompts = makeStarter();
    return prompts;
}

} // namespace pelicarte::CannedPromptSeed
