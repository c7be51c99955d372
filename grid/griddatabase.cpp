#include "grid/griddatabase.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <new>
#include <vector>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "grid/duruzav.h"
#include "grid/gridfileio.h"
#include "grid/gridoffice.h"
#include "grid/gridofficeport.h"

namespace {

const QString kDriver = "QODBC";

AnsiString ToAnsi(const QString& text) { return text.toStdString(); }

[[noreturn]] void Fail(const QSqlError& error) { throw EAutomationError(ToAnsi(error.text())); }

// A connection of the call's own, closed and dropped when it ends.
class TConnection {
 public:
  explicit TConnection(const AnsiString& connectionString) {
    static std::atomic<int> counter;
    name_ = QString("flashwright-grid-%1").arg(++counter);
    {
      QSqlDatabase database = QSqlDatabase::addDatabase(kDriver, name_);
      database.setDatabaseName(QString::fromStdString(connectionString));
    }
  }
  ~TConnection() {
    {
      QSqlDatabase database = QSqlDatabase::database(name_, false);
      database.close();
    }
    QSqlDatabase::removeDatabase(name_);
  }
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  QSqlDatabase Open() const {
    QSqlDatabase database = QSqlDatabase::database(name_, false);
    if (!database.open()) Fail(database.lastError());
    return database;
  }

 private:
  QString name_;
};

}  // namespace

AnsiString AccessConnectionString(const AnsiString& databaseFile) {
  return "Driver={Microsoft Access Driver (*.mdb)};DBQ=" + databaseFile;
}

void TGridDatabase::Load(const AnsiString& connectionString, const AnsiString& sql) try {
  // A query may keep the database busy a while: the user sees it working.
  const TOfficeHourglass hourglass;
  if (!QSqlDatabase::isDriverAvailable(kDriver)) throw EAutomationError("The ODBC database driver is not installed");
  const TConnection connection(connectionString);
  QSqlQuery query(connection.Open());
  query.setForwardOnly(true);
  if (!query.exec(QString::fromStdString(sql))) Fail(query.lastError());

  const QSqlRecord fields = query.record();
  const int count = fields.count();
  const int fixedCols = grid_.FixedCols(), fixedRows = grid_.FixedRows();
  // A record count the driver reports comes before any record: it is a
  // memory request, checked before the grid changes.
  SizeFor(count, query.size());
  LoadOrUndo(grid_, [&] {
    const TGridUpdate update(grid_);
    // Both counts fit the grid's indexes: SizeFor checked them.
    ResizeForLoad(grid_, fixedCols + count, static_cast<int>(RowsFor(query.size())), DatabaseGrowthRefusal());
    // Field i goes to the column shown at fixedCols + i: a hidden column
    // keeps its cells.
    std::vector<int> cellCols;
    for (int i = 0; i < count; ++i) cellCols.push_back(grid_.RemapCol(fixedCols + i));
    if (fixedRows > 0)
      for (int i = 0; i < count; ++i)
        grid_.SetCellEx(cellCols[static_cast<std::size_t>(i)], fixedRows - 1, ToAnsi(fields.fieldName(i)));
    // Most drivers cannot tell the count before the last record: the grid
    // then grows as records come, each row brought by a record.
    const int sizedRows = grid_.RowCount();
    int row = fixedRows;
    for (; query.next(); ++row) {
      if (row >= grid_.RowCount()) GrowForRecords(row);
      for (int i = 0; i < count; ++i) {
        const QVariant value = query.value(i);
        grid_.LoadCell(cellCols[static_cast<std::size_t>(i)], row,
                       value.isNull() ? AnsiString() : ToAnsi(value.toString()));
      }
    }
    if (query.lastError().isValid()) Fail(query.lastError());
    grid_.SetRowCount(std::max(sizedRows, row));
  });
} catch (const std::bad_alloc&) {
  throw EDurUzavError(DatabaseGrowthRefusal());
}

// Rows twice as many at each step (1024 at least), so that the rows the
// grid makes are the memory checked: one row at a time, its storage would
// double unchecked behind the check.
void TGridDatabase::GrowForRecords(int row) {
  constexpr long long kFewestRows = 1024;
  const long long rows = std::min<long long>(row + std::max<long long>(kFewestRows, row), INT_MAX);
  if (!GridCellsFit(grid_, grid_.ColCount(), rows)) throw EDurUzavError(DatabaseGrowthRefusal());
  grid_.SetRowCount(static_cast<int>(rows));
}

long long TGridDatabase::RowsFor(long long reportedRecords) const {
  return reportedRecords > 0 ? grid_.FixedRows() + reportedRecords : grid_.RowCount();
}

void TGridDatabase::SizeFor(int fieldCount, long long reportedRecords) const {
  if (!GridCellsFit(grid_, grid_.FixedCols() + static_cast<long long>(fieldCount), RowsFor(reportedRecords)))
    throw EDurUzavError(DatabaseGrowthRefusal());
}

AnsiString DatabaseGrowthRefusal() { return "Cannot load more cells than the grid can hold from the database"; }

// ---- The grid's entry points ----

void TVudUvizidIzed::LoadFromMDBSQL(const AnsiString& databaseFile, const AnsiString& sql) {
  TGridDatabase(*this).Load(AccessConnectionString(databaseFile), sql);
}
void TVudUvizidIzed::LoadFromMDBTable(const AnsiString& databaseFile, const AnsiString& table) {
  LoadFromMDBSQL(databaseFile, "SELECT * FROM " + table);
}
