// Reading 100,000 rows of five columns through a Recordset against the same read with the
// raw SQLite API. Prints the time ratio and the memory a recordset holds per row.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/ado/block_pool.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace {

constexpr int kRows = 100000;
const char* kQuery = "SELECT nID, tName, nScore, dWhen, nGroup FROM items";

double& averageNameLength() {
  static double length = 0;
  return length;
}

std::string& dbPath() {
  static std::string path;
  return path;
}

void createDatabase() {
  dbPath() = (std::filesystem::temp_directory_path() / ("qd-ado-bench-" + std::to_string(getpid()) + ".db")).string();
  sqlite3* db = nullptr;
  sqlite3_open(dbPath().c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE items (nID INTEGER, tName VARCHAR(40), nScore DOUBLE, dWhen DATETIME, nGroup INTEGER);"
               "BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO items VALUES (?, ?, ?, ?, ?)", -1, &ins, nullptr);
  char name[40], when[32];
  double nameChars = 0;
  for (int i = 0; i < kRows; ++i) {
    nameChars += std::snprintf(name, sizeof name, "Item number %d", i);
    std::snprintf(when, sizeof when, "2024-%02d-%02d %02d:%02d:00", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
    sqlite3_bind_int(ins, 1, i);
    sqlite3_bind_text(ins, 2, name, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 3, i * 0.5);
    sqlite3_bind_text(ins, 4, when, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(ins, 5, i % 7);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  averageNameLength() = nameChars / kRows;
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// The raw read: every value of every row, texts copied out as a caller would keep them.
void ReadRaw(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr);
  int64_t sum = 0;
  double total = 0;
  size_t chars = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    sum += sqlite3_column_int64(st, 0);
    std::string name(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1));
    total += sqlite3_column_double(st, 2);
    std::string when(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)), sqlite3_column_bytes(st, 3));
    sum += sqlite3_column_int64(st, 4);
    chars += name.size() + when.size();
  }
  sqlite3_finalize(st);
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(total);
  benchmark::DoNotOptimize(chars);
}

// The same read through a client-side Recordset: open (rows fetched into memory), then
// walk every record and read every field. Returns the bytes the open allocated per row.
double ReadRecordset(qd::ado::Connection& conn) {
  // Memory taken from the system plus blocks taken from the recordsets' block pool.
  size_t before = mallinfo2().uordblks;
  size_t pooledBefore = qd::ado::PooledBlockBytes();
  qd::Ref<qd::ado::Recordset> rs = conn.Execute(kQuery);
  double taken = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before) +
                 static_cast<double>(pooledBefore) - static_cast<double>(qd::ado::PooledBlockBytes());
  double bytesPerRow = taken / kRows;
  int64_t sum = 0;
  double total = 0;
  size_t chars = 0;
  for (; !rs->Eof(); rs->MoveNext()) {
    sum += rs->Value(0).AsLong();
    chars += rs->Value(1).AsString().size();
    total += rs->Value(2).AsDouble();
    total += rs->Value(3).AsDate();
    sum += rs->Value(4).AsLong();
  }
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(total);
  benchmark::DoNotOptimize(chars);
  return bytesPerRow;
}

void BM_RawSqlite(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(dbPath().c_str(), &db);
  for (auto _ : state) ReadRaw(db);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Recordset(benchmark::State& state) {
  qd::Ref<qd::ado::Connection> conn = qd::MakeRef<qd::ado::Connection>();
  conn->Open("Provider=SQLite;Data Source=" + dbPath());
  double bytesPerRow = 0;
  for (auto _ : state) bytesPerRow = ReadRecordset(*conn);
  state.SetItemsProcessed(state.iterations() * kRows);
  state.counters["bytes_per_row"] = bytesPerRow;
  // The row's data: two 32-bit integers, a double, a date (8 bytes) and the name's characters.
  state.counters["data_bytes_per_row"] = 4 + 4 + 8 + 8 + averageNameLength();
}

// Both reads in turns within one benchmark, so that a slow spell of the machine slows
// both: the counter "ratio" is the Recordset's time over the raw read's.
void BM_RecordsetOverRaw(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(dbPath().c_str(), &db);
  qd::Ref<qd::ado::Connection> conn = qd::MakeRef<qd::ado::Connection>();
  conn->Open("Provider=SQLite;Data Source=" + dbPath());
  double raw = 0, recordset = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ReadRaw(db);
    auto t1 = std::chrono::steady_clock::now();
    ReadRecordset(*conn);
    auto t2 = std::chrono::steady_clock::now();
    raw += std::chrono::duration<double>(t1 - t0).count();
    recordset += std::chrono::duration<double>(t2 - t1).count();
  }
  sqlite3_close(db);
  state.counters["ratio"] = raw > 0 ? recordset / raw : 0;
}

void BM_RecordsetOpenOnly(benchmark::State& state) {
  qd::Ref<qd::ado::Connection> conn = qd::MakeRef<qd::ado::Connection>();
  conn->Open("Provider=SQLite;Data Source=" + dbPath());
  for (auto _ : state) benchmark::DoNotOptimize(conn->Execute(kQuery));
}
BENCHMARK(BM_RecordsetOpenOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recordset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsetOverRaw)->Unit(benchmark::kMillisecond);

// Collects the times so the ratio can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      times[r.benchmark_name()] = r.GetAdjustedRealTime();
      auto it = r.counters.find("bytes_per_row");
      if (it != r.counters.end()) bytesPerRow = it->second.value;
      auto data = r.counters.find("data_bytes_per_row");
      if (data != r.counters.end()) dataBytesPerRow = data->second.value;
      auto ratio = r.counters.find("ratio");
      if (ratio != r.counters.end()) timeRatio = ratio->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  double bytesPerRow = 0;
  double dataBytesPerRow = 0;
  double timeRatio = 0;
};

}  // namespace

int main(int argc, char** argv) {
  createDatabase();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.timeRatio > 0)
    std::printf("Recordset / raw SQLite time ratio: %.2f (target <= 2.00)\n", reporter.timeRatio);
  if (reporter.dataBytesPerRow > 0)
    std::printf("Recordset memory per row: %.1f bytes for %.1f bytes of data (ratio %.2f, target <= 2.00)\n",
                reporter.bytesPerRow, reporter.dataBytesPerRow, reporter.bytesPerRow / reporter.dataBytesPerRow);
  std::filesystem::remove(dbPath());
  return 0;
}
