// Writing and reading the project document as save, autosave and load do: the JSON object, then its
// text, and back.
#include "model/projectdocument.h"

#include "support/projectfixtures.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>

using namespace tovel;

namespace {

// Times turning a sized project into compact JSON text and reading such text back into a project.
// Both benchmarks take their clip count from the arguments set here, 10, 100 or 1000, and report
// the text's length and a byte rate, so that their speeds can be compared for the same document.
void documentSizes(benchmark::internal::Benchmark *b)
{
    b->ArgName("clips")->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
}

void BM_WriteProjectDocument(benchmark::State &state)
{
    const Project project = test::makeSizedProject(int(state.range(0)));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray text = QJsonDocument(projectToJson(project)).toJson(QJsonDocument::Compact);
        // The project does not change, so the last length stands for all rounds.
        bytes = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["document_bytes"] = double(bytes);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_WriteProjectDocument)->Apply(documentSizes);

void BM_ReadProjectDocument(benchmark::State &state)
{
    // Built before the loop, so that only parsing and conversion are timed.
    const QByteArray text =
        QJsonDocument(projectToJson(test::makeSizedProject(int(state.range(0))))).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        const Project project = projectFromJson(QJsonDocument::fromJson(text).object(), nullptr);
        benchmark::DoNotOptimize(project.tracks.constData());
    }
    state.counters["document_bytes"] = double(text.size());
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ReadProjectDocument)->Apply(documentSizes);

} // namespace
