// The promotion configs' reader against pugixml parsing the same text into
// its DOM, side by side in one run, on a 2 KB config and on a 200 KB config
// of 2,000 entries. Goal: the reader at least twice pugixml's throughput.
// Both copy the text first (the reader keeps a copy its views point into;
// pugixml's load_buffer copies before parsing in place), so each benchmark
// does all the work a caller pays for. A summary line with the ratios
// follows the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "promotion/plist_reader.hpp"
#ifdef PR_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n";

void pair(std::string& s, const std::string& k, const std::string& v, bool integer = false) {
  s += "\t<key>" + k + "</key>\n";
  s += integer ? "\t<integer>" + v + "</integer>\n" : "\t<string>" + v + "</string>\n";
}

// A more-games config of `entries` entries (a package name and an icon
// address each, about 100 bytes per entry).
std::string config(int entries) {
  std::string s = kHead;
  pair(s, "NumberOfGames", std::to_string(entries), true);
  for (int i = 0; i < entries; ++i) {
    const std::string n = std::to_string(i);
    pair(s, "Game" + n, "com.qelt.app" + n);
    pair(s, "IconImage" + n, "http://promo.example/" + n + ".png");
  }
  return s + "</dict>\n</plist>\n";
}

const std::string& small_doc() {
  static const std::string s = config(17);  // ~2 KB
  return s;
}
const std::string& large_doc() {
  static const std::string s = config(2000);  // ~200 KB
  return s;
}

void run_reader(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    auto d = game::read_plist(doc);
    benchmark::DoNotOptimize(d);
    if (!d) state.SkipWithError("reader failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
}

void BM_Reader_2KB(benchmark::State& s) { run_reader(s, small_doc()); }
void BM_Reader_200KB(benchmark::State& s) { run_reader(s, large_doc()); }
BENCHMARK(BM_Reader_2KB);
BENCHMARK(BM_Reader_200KB);

#ifdef PR_HAVE_PUGIXML
void run_pugixml(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    pugi::xml_document d;
    auto r = d.load_buffer(doc.data(), doc.size());
    benchmark::DoNotOptimize(d);
    if (!r) state.SkipWithError("pugixml failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
}
void BM_Pugixml_2KB(benchmark::State& s) { run_pugixml(s, small_doc()); }
void BM_Pugixml_200KB(benchmark::State& s) { run_pugixml(s, large_doc()); }
BENCHMARK(BM_Pugixml_2KB);
BENCHMARK(BM_Pugixml_200KB);
#endif

// Keeps each benchmark's time per iteration for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* size : {"2KB", "200KB"}) {
      const auto ours = times_.find(std::string("BM_Reader_") + size);
      const auto theirs = times_.find(std::string("BM_Pugixml_") + size);
      if (ours == times_.end() || theirs == times_.end()) continue;
      std::printf("summary %s: reader %.2fx the throughput of pugixml (goal >= 2x)\n", size,
                  theirs->second / ours->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
