// Typing into an edit: each key must cost what it changes, not the length of the text.
// The time per character stays flat as the text grows (Complexity reports O(N) for the
// whole text); it grew with the text while every key re-encoded all of it.
#include "platform/ui/Controls.h"

#include <benchmark/benchmark.h>

namespace {

// N characters typed one by one into an empty edit, a quarter of them umlauts.
void BM_TypeIntoEdit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ui::Ptr<ui::TEdit> edit = ui::Make<ui::TEdit>(nullptr);
        int changes = 0;
        edit->OnChange = [&](ui::TObject*) { ++changes; };
        for (int i = 0; i < n; ++i) edit->UserKey(i % 4 == 0 ? U'ä' : U'a' + i % 26);
        benchmark::DoNotOptimize(changes);
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TypeIntoEdit)->RangeMultiplier(2)->Range(2500, 20000)->Complexity();

// The same with the caret in the middle of the text: typing into a long paragraph.
void BM_TypeIntoTheMiddle(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ui::Ptr<ui::TEdit> edit = ui::Make<ui::TEdit>(nullptr);
        edit->SetText(std::string(static_cast<size_t>(n), 'x'));
        edit->SetSelStart(n / 2);
        for (int i = 0; i < n; ++i) edit->UserKey(i % 4 == 0 ? U'ö' : U'b');
        benchmark::DoNotOptimize(edit->Text().size());
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TypeIntoTheMiddle)->RangeMultiplier(2)->Range(2500, 20000)->Complexity();

} // namespace
