// The cell grid's row model at scale:
//  - QSort of 1,000,000 rows on a numeric column, against std::stable_sort
//    of the same texts with the same number comparison, and on a text column
//    compared by the locale, against std::stable_sort with QCollator's
//    compare (target: within 1.5 times the baseline);
//  - filtering 100,000 and 1,000,000 rows of 6 columns, with a costly
//    wildcard condition ("*a*|*e*", hiding two thirds) and with a cheap one
//    (a literal prefix, hiding half), against a plain loop of MatchStrEx
//    over the same texts (target: at most 3 times, for the first round on a
//    fresh grid as well as the best), and switching the filter off again,
//    against a plain pass over the rows (target: at most 2 times, in wall
//    time and in processor time of all threads); time per row printed;
//  - grouping 100,000 rows into 1,000 groups with summary rows and their
//    sums, against sorting the same rows;
//  - clearing 20,000 disjunctly selected rows whose cells hold properties,
//    against clearing the same cells at once (target within 3).
#include <QCollator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/forms.h"
#include "grid/duruzav.h"
#include "grid/plainfloat.h"
#include "gridutil/zgutil.h"
#include "perf/benchconditions.h"
#include "perf/benchtiming.h"

namespace {

using perf::Clock;
using perf::ProcessSeconds;
using perf::SecondsSince;
using perf::Best;
using perf::kRounds;

constexpr int kSortRows = 1'000'000;
constexpr int kGroupRows = 100'000;
constexpr int kGroups = 1'000;
// The filtered grid's width: five body columns beside the fixed one.
constexpr int kFilterCols = 6;

std::vector<AnsiString> NumberTexts(int n) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(0, 9'999'999);
  std::vector<AnsiString> texts(n);
  for (auto& t : texts) t = std::to_string(value(random)) + "." + std::to_string(value(random) % 100);
  return texts;
}

std::vector<AnsiString> WordTexts(int n) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> letter(0, 25), length(4, 10), upper(0, 3);
  std::vector<AnsiString> texts(n);
  for (auto& t : texts) {
    for (int i = length(random); i > 0; --i) t += static_cast<char>((upper(random) == 0 ? 'A' : 'a') + letter(random));
  }
  return texts;
}

// The same words, about half of them beginning with an "a".
std::vector<AnsiString> HalfAWordTexts(int n) {
  std::vector<AnsiString> texts = WordTexts(n);
  std::mt19937 random(13);
  std::bernoulli_distribution half(0.5);
  for (auto& t : texts)
    if (half(random)) t[0] = 'a';
  return texts;
}

// A grid of one fixed row and column and cols - 1 body columns; column 1
// holds the texts, the others a row label.
void Fill(TVudUvizidIzed& grid, const std::vector<AnsiString>& texts, int cols = 4) {
  grid.SetColCount(cols);
  grid.SetRowCount(static_cast<int>(texts.size()) + 1);
  for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
    grid.SetGridCell(1, i + 1, texts[i]);
    const AnsiString label = "r" + std::to_string(i);
    for (int c = 2; c < cols; ++c) grid.SetGridCell(c, i + 1, label);
  }
}

double Number(const AnsiString& text) {
  double value = 0;
  PlainToFloat(text, value);
  return value;
}

void Report(const char* what, double seconds, double baseline, const char* target) {
  std::printf("%-34s %8.3f s   baseline %8.3f s   ratio %.2f   %s\n", what, seconds, baseline, seconds / baseline,
              target);
}

double TimeQSort(TForm& form, const std::vector<AnsiString>& texts, TSortStyle style) {
  TVudUvizidIzed grid(&form);
  Fill(grid, texts);
  grid.OnGetFormat = [style](TObject*, int, TSortStyle& s, AnsiString&, AnsiString&) { s = style; };
  grid.SortSettings()->Column = 1;
  const auto start = Clock::now();
  grid.QSort();
  return SecondsSince(start);
}

void BenchNumericSort(TForm& form) {
  const auto texts = NumberTexts(kSortRows);
  const double baseline = Best([&] {
    std::vector<AnsiString> keys = texts;
    const auto start = Clock::now();
    std::stable_sort(keys.begin(), keys.end(),
                     [](const AnsiString& a, const AnsiString& b) { return Number(a) < Number(b); });
    return SecondsSince(start);
  });
  Report("QSort 1,000,000 rows, numeric", Best([&] { return TimeQSort(form, texts, ssNumeric); }), baseline,
         "(target within 1.5)");
}

void BenchTextSort(TForm& form) {
  const auto texts = WordTexts(kSortRows);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const double baseline = Best([&] {
    std::vector<QString> keys;
    keys.reserve(texts.size());
    for (const auto& t : texts) keys.push_back(QString::fromStdString(t));
    const auto start = Clock::now();
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return SecondsSince(start);
  });
  Report("QSort 1,000,000 rows, locale text", Best([&] { return TimeQSort(form, texts, ssAnsiAlphaNoCase); }),
         baseline, "(target within 1.5)");
}

// Wall and processor seconds of one piece of work.
struct Spent {
  double wall = 1e300;
  double processor = 1e300;
  void KeepLeast(const Spent& other) {
    wall = std::min(wall, other.wall);
    processor = std::min(processor, other.processor);
  }
};

template <class Work>
Spent Measure(Work work) {
  const auto start = Clock::now();
  const double processorStart = ProcessSeconds();
  work();
  return {SecondsSince(start), ProcessSeconds() - processorStart};
}

// A plain pass over the rows: every stored cell's text looked at once, the
// least that any work on all rows costs.
Spent PlainPass(const TVudUvizidIzed& grid) {
  std::size_t characters = 0;
  const Spent spent = Measure([&] {
    for (int r = 0; r < grid.RowCount(); ++r)
      for (int c = 0; c < grid.StoredColCount(); ++c) characters += grid.CellText(c, r).size();
  });
  if (characters == 0) std::fprintf(stderr, "the grid is empty\n");
  return spent;
}

// A filter condition and the texts of the column it looks at.
struct FilterCase {
  const char* pattern;
  std::vector<AnsiString> (*texts)(int rows);
};

// Words holding an "a" or an "e": a third of them pass, each costing two
// wildcard matches with a backtracking star.
constexpr FilterCase kCostlyFilter{"*a*|*e*", WordTexts};
// Words beginning with an "a": about half pass, at the least a match costs.
constexpr FilterCase kCheapFilter{"a*", HalfAWordTexts};

void BenchFilter(TForm& form, int rows, const FilterCase& filterCase) {
  const auto texts = filterCase.texts(rows);
  const char* pattern = filterCase.pattern;
  int passing = 0;
  const double matcherLoop = Best([&] {
    passing = 0;
    const auto start = Clock::now();
    for (const auto& t : texts) passing += MatchStrEx(pattern, t, true);
    return SecondsSince(start);
  });

  TVudUvizidIzed grid(&form);
  Fill(grid, texts, kFilterCols);
  Spent plainPass;
  for (int round = 0; round < kRounds; ++round) plainPass.KeepLeast(PlainPass(grid));
  TFilterData* condition = grid.Filter()->Add();
  condition->Column = 1;
  condition->Condition = pattern;
  double on = 1e300, firstOn = 0;
  Spent off;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    grid.SetFilterActive(true);
    const double seconds = SecondsSince(start);
    if (round == 0) firstOn = seconds;
    on = std::min(on, seconds);
    const int shown = grid.RowCount() - 1;
    off.KeepLeast(Measure([&] { grid.SetFilterActive(false); }));
    if (shown != passing || grid.RowCount() != rows + 1) std::fprintf(stderr, "the filter hid the wrong rows\n");
  }
  std::printf("filter on  %-8s %7d rows (%d hidden): %6.0f ns per row   matcher loop %6.0f ns per row   ratio %.2f"
              "   (target at most 3)\n",
              pattern, rows, rows - passing, on * 1e9 / rows, matcherLoop * 1e9 / rows, on / matcherLoop);
  std::printf("filter on  %-8s %7d rows, first round: %6.0f ns per row   matcher loop %6.0f ns per row   ratio %.2f"
              "   (target at most 3)\n",
              pattern, rows, firstOn * 1e9 / rows, matcherLoop * 1e9 / rows, firstOn / matcherLoop);
  std::printf("filter off %-8s %7d rows:              %6.0f ns per row   plain pass   %6.0f ns per row   ratio %.2f"
              "   (target at most 2)\n",
              pattern, rows, off.wall * 1e9 / rows, plainPass.wall * 1e9 / rows, off.wall / plainPass.wall);
  std::printf("filter off %-8s %7d rows, processor:   %6.0f ns per row   plain pass   %6.0f ns per row   ratio %.2f"
              "   (target at most 2)\n",
              pattern, rows, off.processor * 1e9 / rows, plainPass.processor * 1e9 / rows,
              off.processor / plainPass.processor);
}

void BenchGrouping(TForm& form) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> group(0, kGroups - 1);
  auto fill = [&](TVudUvizidIzed& grid) {
    grid.SetColCount(4);
    grid.SetRowCount(kGroupRows + 1);
    for (int r = 1; r <= kGroupRows; ++r) {
      grid.SetGridCell(1, r, "r" + std::to_string(r));
      grid.SetGridCell(2, r, "g" + std::to_string(group(random)));
      grid.SetGridCell(3, r, std::to_string(r % 97));
    }
  };
  TVudUvizidIzed sorted(&form);
  fill(sorted);
  sorted.SortSettings()->Column = 2;
  auto start = Clock::now();
  sorted.QSort();
  const double baseline = SecondsSince(start);

  TVudUvizidIzed grouped(&form);
  fill(grouped);
  grouped.Grouping()->Summary = true;
  start = Clock::now();
  grouped.Group(2);
  grouped.GroupSum(2);
  const double seconds = SecondsSince(start);
  if (grouped.NodeCount() != kGroups) std::fprintf(stderr, "grouping made %d groups\n", grouped.NodeCount());
  Report("Group 100,000 rows into 1,000", seconds, baseline, "(against sorting them)");
}

// Clearing the disjunctly selected rows goes row by row: each row's cell
// properties are freed on their own, which must cost no more per cell than
// clearing all of them at once.
void BenchClearSelectedRows(TForm& form) {
  constexpr int kRows = 20'000;
  const auto fill = [&](TVudUvizidIzed& grid) {
    grid.SetColCount(kFilterCols);
    grid.SetRowCount(kRows + 1);
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c < kFilterCols; ++c) grid.SetColors(c, r, clYellow);
  };
  const double baseline = Best([&] {
    TVudUvizidIzed grid(&form);
    fill(grid);
    const auto start = Clock::now();
    grid.ClearNormalCells();
    return SecondsSince(start);
  });
  const double seconds = Best([&] {
    TVudUvizidIzed grid(&form);
    fill(grid);
    grid.MouseActions()->SetDisjunctRowSelect(true);
    for (int r = 1; r <= kRows; ++r) grid.SetRowSelect(r, true);
    const auto start = Clock::now();
    grid.ClearSelection();
    return SecondsSince(start);
  });
  Report("Clear 20,000 selected rows", seconds, baseline, "(target within 3, against clearing them at once)");
}

}  // namespace

// With the argument "filter", only the filter is measured.
int main(int argc, char** argv) {
  const perf::BenchConditions conditions = perf::BenchConditions::FromArguments(argc, argv);
  conditions.TakeAndPrint();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const bool filterOnly = argc > 1 && std::string(argv[1]) == "filter";
  Application->Initialize(argc, argv);
  {
    TForm form(nullptr);
    if (!filterOnly) {
      BenchNumericSort(form);
      BenchTextSort(form);
    }
    // Both sizes, so that time per row shows whether the work is linear.
    for (const FilterCase& filterCase : {kCostlyFilter, kCheapFilter}) {
      BenchFilter(form, kSortRows / 10, filterCase);
      BenchFilter(form, kSortRows, filterCase);
    }
    if (!filterOnly) {
      BenchGrouping(form);
      BenchClearSelectedRows(form);
    }
  }
  Application->Shutdown();
  return conditions.AlsoAsOrdinaryUser(argv);
}
