// The Tags and Prompts tabs with 500 entries open: one publication of the whole list (one entry
// renamed) refreshes the shown tab, relaid out and painted; target under 16 ms each. The tabs
// keep their rows by id across publications.
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"

#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/screens/mainwindow/SettingsViewServices.h"
#include "PelicarteKit/screens/settings/PromptsTab.h"
#include "PelicarteKit/screens/settings/SettingsView.h"
#include "PelicarteKit/screens/settings/TagsTab.h"

#include <QApplication>
#include <QTabWidget>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

using namespace pelicarte;

constexpr int listLength = 500;

QList<Tag> benchTags() {
    QList<Tag> tags;
    for (int index = 0; index < listLength; ++index)
        tags.append({QUuid::createUuid(), QStringLiteral("tag %1").arg(index), TagColor(index % 7),
                     QDateTime::currentDateTimeUtc()});
    return tags;
}

QList<CannedPrompt> benchPrompts() {
    QList<CannedPrompt> prompts;
    for (int index = 0; index < listLength; ++index)
        prompts.append(
            {QUuid::createUuid(), QStringLiteral("prompt %1").arg(index),
             QStringLiteral("Run the tests, then summarise what failed (%1).").arg(index),
             QDateTime::currentDateTimeUtc()});
    return prompts;
}

// Opens the settings on the tab, publishes the list once per round with one entry renamed, and
// lets the tab lay itself out and paint.
template <typename Tab, typename Item>
void publishIntoOpenTab(benchmark::State& state, void (*publish)(AppModel&, QList<Item>),
                        QList<Item> items, QString Item::*name) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    publish(*model, items);
    QWidget window;
    auto* const layout = new QVBoxLayout(&window);
    auto* const view = new SettingsView(settingsViewServices(*model), &window);
    layout->addWidget(view);
    view->tabs().setCurrentWidget(view->findChild<Tab*>());
    window.show();
    QCoreApplication::processEvents();
    int round = 0;
    for (auto _ : state) {
        items[round % listLength].*name = QStringLiteral("renamed %1").arg(round);
        ++round;
        publish(*model, items);
        QCoreApplication::processEvents();
        // Paints what the window shows, as the next frame would.
        window.repaint();
    }
}

void tagsPublicationRefreshesTheOpenTab(benchmark::State& state) {
    publishIntoOpenTab<TagsTab, Tag>(
        state,
        [](AppModel& model, QList<Tag> tags) {
            model.curationService().replaceTags(std::move(tags));
        },
        benchTags(), &Tag::name);
}
BENCHMARK(tagsPublicationRefreshesTheOpenTab)->Unit(benchmark::kMillisecond);

void promptsPublicationRefreshesTheOpenTab(benchmark::State& state) {
    publishIntoOpenTab<PromptsTab, CannedPrompt>(
        state,
        [](AppModel& model, QList<CannedPrompt> prompts) {
            model.curationService().replaceCannedPrompts(std::move(prompts));
        },
        benchPrompts(), &CannedPrompt::label);
}
BENCHMARK(promptsPublicationRefreshesTheOpenTab)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
