#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/ctrl_alone.h"
#include "app/main_loop.h"
#include "platform/scripted_ui.h"
#include "ring/folder_ring.h"
#include "ring/ring_reveal.h"
#include "ring/ring_window.h"
#include "store/picture_handles.h"
#include "store/settings.h"
#include "store/slot_table.h"

namespace {

void prepareRing(int programs)
{
    resetScriptedUi();
    releaseAllPictures();
    settings = Settings{};
    settings.programs = programs;
    settings.radius = 100 + 10 * (programs - 5);
    slotTable.assign(static_cast<std::size_t>(programs) + 1, SlotRecord{"leer", "", EMPTY_MARKER, 0});
    putPicture(EMPTY_LAYER, makePicture(FACE_SIZE, FACE_SIZE, true));
    revealedFlag = 0;
    quitFlag = 0;
    resetCtrlHold();
}

// One pass that wakes with nothing to do while Ctrl is up.
void BM_IdlePass(benchmark::State& state)
{
    prepareRing(5);
    openAnchor();
    const ScreenPoint hidden = hiddenPosition();
    openRing(hidden.x, hidden.y);
    for (auto _ : state) {
        scriptedUi.events.push_back(UiEvent{});
        benchmark::DoNotOptimize(mainLoopPass());
        scriptedUi.log.clear();
    }
}
BENCHMARK(BM_IdlePass);

// What a folder ring shows of a folder of n entries: only the 23 shown are
// put in order.
void BM_FolderRingItems(benchmark::State& state)
{
    std::vector<FolderEntry> entries;
    for (int i = static_cast<int>(state.range(0)); i >= 1; --i)
        entries.push_back({widePath("Datei " + std::to_string(i) + ".txt"), i % 10 == 0, i % 50 == 0});
    for (auto _ : state)
        benchmark::DoNotOptimize(folderRingItems(u"C:\\Ordner\\", entries));
}
BENCHMARK(BM_FolderRingItems)->Arg(24)->Arg(10000);

void BM_OpenRing(benchmark::State& state)
{
    prepareRing(static_cast<int>(state.range(0)) - 1);
    openAnchor();
    const ScreenPoint hidden = hiddenPosition();
    for (auto _ : state) {
        openRing(hidden.x, hidden.y);
        state.PauseTiming();
        closeWindow(RING_WINDOW);
        scriptedUi.log.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenRing)->Arg(6)->Arg(60);

} // namespace
