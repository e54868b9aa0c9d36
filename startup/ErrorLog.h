#pragma once
// The error log QVERR.LOG of the shared error routine. The line format
// (LineaLogError) is the data layer's, which writes the same log from the
// database-access object's own report.
#include "data/RegistroErrores.h"

#include <QString>

// The log of TrataError: the TEMP folder (blanks trimmed), else the
// utility library's temporary folder, with one trailing separator, and
// "QVERR.LOG".
QString RutaLogTrataError();
