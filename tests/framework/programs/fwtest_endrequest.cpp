// A program that watches for end requests: writes "watching" once the watch
// stands and "asked" each time a request reaches its window thread, and
// goes on running; only a second request ends it.
#include <QCoreApplication>
#include <cstdio>

#include "framework/terminationwatch.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const TTerminationWatch watch([] {
    std::puts("asked");
    std::fflush(stdout);
  });
  std::puts("watching");
  std::fflush(stdout);
  return QCoreApplication::exec();
}
