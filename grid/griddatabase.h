#pragma once
// Database tables read into the grid through ODBC: the result of a query
// fills the data rows, the field names the last fixed row.
#include "framework/sysutils.h"

class TVudUvizidIzed;

// "Cannot load more cells than the grid can hold from the database".
AnsiString DatabaseGrowthRefusal();

// The ODBC connection string of an Access database file.
AnsiString AccessConnectionString(const AnsiString& databaseFile);

class TGridDatabase {
 public:
  explicit TGridDatabase(TVudUvizidIzed& grid) : grid_(grid) {}

  // Raises EAutomationError with the driver's text when the database cannot
  // be opened or the query fails, and EDurUzavError DatabaseGrowthRefusal()
  // when the records would need more cells than the grid can hold; the
  // grid stays as it was in each case.
  void Load(const AnsiString& connectionString, const AnsiString& sql);
  // Raises EDurUzavError DatabaseGrowthRefusal() unless the grid can take
  // fieldCount columns after its fixed ones and, when the driver reported a
  // record count (above 0), that many rows after its fixed ones.
  void SizeFor(int fieldCount, long long reportedRecords) const;

 private:
  // The row count for the records the driver reported (0 or less: none,
  // the rows stay as they are).
  long long RowsFor(long long reportedRecords) const;
  // Room for the record of that row and more: EDurUzavError
  // DatabaseGrowthRefusal() when the rows would take more memory than the
  // grid may.
  void GrowForRecords(int row);
  TVudUvizidIzed& grid_;
};
